#include "decoder/incremental_decoder.h"

#include "decoder/decode_span.h"
#include "decoder/vector_lanes.h"
#include "format/table_byte.h"

#include <algorithm>
#include <cassert>

namespace golomb::detail
{

namespace
{
// A call takes the fast loop only with this much room (within the stream's
// count) and input: building its table costs about as much as decoding
// 4,096 code words one by one, so a call must have several times more.
const size_t kFastRoom = 16 * 1024;
const size_t kFastInput = 4 * 1024;
} // namespace

IncrementalDecoder::IncrementalDecoder() : m_header(), m_fast()
{
    Reset();
}

void IncrementalDecoder::Reset()
{
    m_gatheredSize = 0;
    m_inCodes = false;
    m_headerKnown = false;
    m_header = ParsedHeader();
    std::fill(m_bytes, m_bytes + golomb::kMaxTableSize, 0);
    m_divisor = 0;
    m_width = 0;
    m_remaining = 0;
    m_ones = 0;
    m_zeroRead = false;
    m_bits = 0;
    m_bitCount = 0;
    m_tableBuilt = false;
    m_bytesPerSymbol = 0;
}

size_t IncrementalDecoder::MemoryBytes() const
{
    return m_fast ? sizeof *m_fast - sizeof m_fast->scratch + m_fast->scratch.MemoryBytes() : 0;
}

bool IncrementalDecoder::GatherHeader(const uint8_t* in, size_t inSize, size_t& inPos)
{
    size_t needed = 0;
    while (ParseHeader(m_gathered, m_gatheredSize, m_header, needed) == golomb::Status::Truncated)
    {
        const size_t taken = std::min(needed - m_gatheredSize, inSize - inPos);
        if (taken == 0)
            return false;
        m_headerKnown = false;
        std::copy(in + inPos, in + inPos + taken, m_gathered + m_gatheredSize);
        m_gatheredSize += taken;
        inPos += taken;
    }
    return true;
}

void IncrementalDecoder::StartStream()
{
    std::copy(m_header.table, m_header.table + golomb::kMaxTableSize, m_bytes);
    m_divisor = m_header.divisor;
    m_width = golomb::RemainderBits(m_divisor);
    m_remaining = m_header.symbolCount;
    m_ones = 0;
    m_zeroRead = false;
    m_bits = 0;
    m_bitCount = 0;
    m_inCodes = true;
    m_headerKnown = true;
    m_tableBuilt = false;
    m_bytesPerSymbol = ShortestBytesPerSymbol(m_width);
}

uint8_t* IncrementalDecoder::DecodeFast(BitCursor& cursor, const uint8_t* in, const uint8_t* inLast,
                                        uint8_t* out, size_t room)
{
    if (!m_fast)
        m_fast.reset(new Fast(kGuessRoom));
    if (!m_tableBuilt)
    {
        m_fast->table.Build(m_divisor, m_width, m_bytes);
        m_tableBuilt = true;
    }
    const int64_t from = BitPosition(cursor, in);
    Span span = {cursor, out, out + room, uint32_t(room), false};
    const SpanInput<NarrowTable> run = {
        CodeBook<NarrowTable>{m_fast->table, m_bytes, m_divisor, m_width, nullptr}, in, inLast,
        m_bytesPerSymbol, VectorLanesAvailable()};
    DecodeSpan(span, run, m_fast->scratch);
    m_bytesPerSymbol = MeasuredBytesPerSymbol(double(BitPosition(span.cursor, in) - from) / 8.0,
                                              size_t(span.out - out), m_bytesPerSymbol);
    cursor = span.cursor;
    return span.out;
}

void IncrementalDecoder::DecodeWhole(const uint8_t* in, size_t inSize, size_t& inPos, uint8_t* out,
                                     size_t outSize, size_t& outPos)
{
    if (inSize - inPos < kInputMargin)
        return;
    assert(m_bitCount <= 63);
    // The cursor takes the pending bits as they are: at the top, zero below.
    BitCursor cursor = {in + inPos, m_bits, m_bitCount};
    const size_t room = std::min<size_t>(outSize - outPos, m_remaining);
    const uint8_t* const inLast = in + inSize - kInputMargin;
    const WordBook book = {m_bytes, m_divisor, m_width};
    uint8_t* const begin = out + outPos;
    uint8_t* end = begin;
    if (room >= kFastRoom && inSize - inPos >= kFastInput)
    {
        // One refill's words first: they take the pending bits, which lie
        // before `in`, where the fast loop's positions cannot point.
        end = DecodeWords(cursor, book, inLast, end, end + kWordsPerRefill);
        if (BitPosition(cursor, in) >= 0 && cursor.in <= inLast)
            end = DecodeFast(cursor, in, inLast, end, room - size_t(end - begin));
    }
    end = DecodeWords(cursor, book, inLast, end, begin + room);
    m_remaining -= uint32_t(end - begin);
    outPos = size_t(end - out);
    inPos = size_t(cursor.in - in);
    // The bits below the count are the next byte's, which the careful loop
    // reads again from inPos.
    m_bitCount = cursor.count;
    m_bits = m_bitCount == 0 ? 0 : cursor.bits & ~uint64_t(0) << (64 - m_bitCount);
}

IncrementalDecoder::Result IncrementalDecoder::Run(const uint8_t* in, size_t inSize, size_t& inPos,
                                                   uint8_t* out, size_t outSize, size_t& outPos,
                                                   bool atEnd)
{
    Result result;
    for (;;)
    {
        if (!m_inCodes)
        {
            if (!GatherHeader(in, inSize, inPos))
                return atEnd ? Result::Truncated : Result::NeedInput;
            StartStream();
        }
        if (m_remaining == 0)
        {
            result = Result::StreamEnd;
            break;
        }
        if (outPos == outSize)
        {
            result = Result::NeedRoom;
            break;
        }
        if (m_ones == 0 && !m_zeroRead)
            DecodeWhole(in, inSize, inPos, out, outSize, outPos);
        if (m_remaining == 0 || outPos == outSize)
            continue;
        // Whole bytes while there is room for them: a code word's remainder
        // takes 8 bits at most, so 57 or more bits hold what one step needs
        // once its ones are counted.
        while (m_bitCount <= 56 && inPos < inSize)
        {
            m_bits |= uint64_t(in[inPos++]) << (56 - m_bitCount);
            m_bitCount += 8;
        }
        if (!m_zeroRead)
        {
            // Bits below m_bitCount are zero, and count as no ones.
            const int ones = std::min(__builtin_clzll(~m_bits | 1), m_bitCount);
            m_ones += uint32_t(ones);
            m_bits <<= ones;
            m_bitCount -= ones;
            if (m_bitCount == 0)
            {
                result = atEnd && inPos == inSize ? Result::Truncated : Result::NeedInput;
                break;
            }
            // 63 ones of 64 bits: the 64th may be one too.
            if (m_bits >> 63 != 0)
                continue;
            m_zeroRead = true;
            m_bits <<= 1;
            m_bitCount -= 1;
        }
        if (m_bitCount < m_width)
        {
            if (inPos < inSize)
                continue;
            result = atEnd ? Result::Truncated : Result::NeedInput;
            break;
        }
        // Two shifts keep a zero width from shifting by 64.
        const uint32_t remainder = uint32_t(m_bits >> (63 - m_width) >> 1);
        m_bits <<= m_width;
        m_bitCount -= m_width;
        const uint32_t index = m_ones * m_divisor + remainder;
        out[outPos++] = TableByte(m_bytes, index);
        m_ones = 0;
        m_zeroRead = false;
        --m_remaining;
    }
    // Whole bytes read ahead go back to the caller's input: they were all
    // read in this call, since fewer than 8 bits stay between calls.
    const int ahead = m_bitCount / 8;
    assert(inPos >= size_t(ahead));
    inPos -= size_t(ahead);
    m_bitCount -= 8 * ahead;
    m_bits &= m_bitCount == 0 ? 0 : ~uint64_t(0) << (64 - m_bitCount);
    if (result == Result::StreamEnd)
    {
        // The padding of the last byte belongs to the stream.
        m_inCodes = false;
        m_gatheredSize = 0;
        m_bits = 0;
        m_bitCount = 0;
    }
    return result;
}

} // namespace golomb::detail
