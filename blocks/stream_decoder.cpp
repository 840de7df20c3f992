#include "blocks/stream_decoder.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

#include "decoder/bit_cursor.h"
#include "decoder/exact_reader.h"
#include "decoder/window_choice.h"

namespace golomb::detail
{

namespace
{
// Streams of no more symbols, held whole by their first block, are decoded
// without a lookup table: building the narrow one takes about as long as
// the exact reader takes for this many code words. Also the bytes of stack
// the decode takes for its output.
const uint32_t kShortStreamSymbols = 4096;
// Streams of fewer symbols keep the narrow table.
const uint32_t kWideWindowSymbols = 4 << 20;
// Streams of fewer symbols keep the narrow table's loop: judging whether
// the one-word loop pays walks about 30,000 code words.
const uint32_t kOneWordSymbols = 1 << 18;
} // namespace

StreamDecoder::StreamDecoder(golomb::Source* input, golomb::Sink* output)
    : m_output(output), m_outputBuffer(dynamic_cast<BufferSink*>(output)),
      m_blocks(input, std::numeric_limits<uint64_t>::max()), m_header(), m_divisor(0),
      m_remainderBits(0), m_symbolCount(0), m_headerSet(nullptr), m_readAt(nullptr),
      m_readEnd(nullptr), m_firstBlock(0), m_inputLength(input->Length()),
      m_blockSize(BlockSizeFor(m_inputLength)), m_blockLimit(m_blockSize), m_oneWord(false),
      m_window(Window::Sampled), m_threads(ThreadTeam::Resolve(0)), m_runThreads(0),
      m_inLanes(VectorLanesAvailable()), m_pool(1, m_blockSize), m_progress(), m_remaining(0),
      m_carry(), m_written(0), m_endBit(0)
{
    std::memset(m_bytes, 0, sizeof m_bytes);
}

void StreamDecoder::Restart(golomb::Source* input, golomb::Sink* output)
{
    m_output = output;
    m_outputBuffer = dynamic_cast<BufferSink*>(output);
    m_blocks.Restart(input);
    m_header = ParsedHeader();
    m_divisor = 0;
    m_remainderBits = 0;
    m_symbolCount = 0;
    m_headerSet = nullptr;
    m_readAt = nullptr;
    m_readEnd = nullptr;
    m_firstBlock = 0;
    m_inputLength = input->Length();
    const size_t blockSize = BlockSizeFor(m_inputLength);
    // A worker's buffer is sized for its blocks.
    if (blockSize != m_blockSize)
        m_workers.clear();
    m_blockSize = blockSize;
    m_blockLimit = blockSize;
    m_pool.Restart(blockSize);
    m_remaining = 0;
    m_carry = Carry();
    m_written = 0;
    m_endBit = 0;
    std::memset(m_bytes, 0, sizeof m_bytes);
}

golomb::Status StreamDecoder::Decode()
{
    if (!ReadHeader())
        return m_blocks.Failed() ? golomb::Status::ReadError : golomb::Status::Truncated;
    return DecodeSymbols();
}

// The header may run across blocks as short as a byte, so its bytes are
// gathered first: as many as the bytes so far show it needs, at most thrice.
bool StreamDecoder::ReadHeader()
{
    uint8_t bytes[golomb::kMaxHeaderBytes];
    size_t size = 0;
    size_t needed = 0;
    while (ParseHeader(bytes, size, m_header, needed) == golomb::Status::Truncated)
    {
        for (; size < needed; ++size)
        {
            if (!ReadHeaderByte(bytes[size]))
                return false;
        }
    }
    m_divisor = m_header.divisor;
    m_remainderBits = golomb::RemainderBits(m_divisor);
    m_symbolCount = m_header.symbolCount;
    std::memcpy(m_bytes, m_header.table, sizeof m_bytes);
    m_endBit = 8 * uint64_t(golomb::kHeaderSize + m_header.tableSize);
    return true;
}

bool StreamDecoder::ReadHeaderByte(uint8_t& byte)
{
    if (m_readAt == m_readEnd)
    {
        if (!m_headerSet)
            m_headerSet = m_pool.Take();
        const size_t got = ReadBlock(*m_headerSet, m_blockLimit, m_firstBlock);
        m_readAt = m_headerSet->bytes;
        m_readEnd = m_readAt + got;
        if (m_readAt == m_readEnd)
            return false;
    }
    byte = *m_readAt++;
    return true;
}

size_t StreamDecoder::ReadBlock(BlockSet& set, size_t size, uint64_t& number)
{
    set.input.Populate(BlockSet::kCarryRoom + size + BlockSet::kSlack);
    set.bytes =
        m_blocks.Next(set.Block(), size, BlockSet::kCarryRoom, set.length, number, &set.offset);
    return set.length;
}

size_t StreamDecoder::MemoryBytes()
{
    size_t bytes = sizeof *this;
    m_pool.ForEach([&bytes](BlockSet& set)
                   { bytes += sizeof set + set.input.size() + set.output.size(); });
    for (const std::unique_ptr<Worker>& worker : m_workers)
        bytes += sizeof *worker - sizeof worker->scratch + worker->scratch.MemoryBytes();
    if (m_wideTable)
        bytes += sizeof *m_wideTable;
    return bytes;
}

// Every byte read past the stream is still in its block: the block the
// stream ended in stopped the work before its set was freed, and a block
// read later was parked, its turn never come. A freed set holds only bytes
// before the end, so its block falls outside the range gathered.
void StreamDecoder::TakeReadAhead(HeapVector<uint8_t>& into)
{
    into.clear();
    const uint64_t from = StreamBytes();
    const uint64_t to = m_blocks.Total();
    assert(from <= to);
    into.resize(size_t(to - from));
    uint64_t gathered = 0;
    m_pool.ForEach(
        [&](BlockSet& set)
        {
            const uint64_t begin = std::max(set.offset, from);
            const uint64_t end = std::min(set.offset + set.length, to);
            if (begin >= end)
                return;
            std::memcpy(into.data() + (begin - from), set.bytes + (begin - set.offset),
                        size_t(end - begin));
            gathered += end - begin;
        });
    // Blocks never overlap, so the pieces fill the range once each.
    assert(gathered == to - from);
}

// Building and judging the wide table takes about as long as decoding a few
// hundred thousand symbols, so only long streams try it.
bool StreamDecoder::ChooseWideWindow()
{
    if (m_window == Window::Narrow || m_window == Window::OneWord)
        return false;
    if (m_window == Window::Sampled &&
        (m_symbolCount < kWideWindowSymbols || size_t(m_readEnd - m_readAt) < kInputMargin))
        return false;
    if (!m_wideTable)
        m_wideTable.reset(new WideTable);
    m_wideTable->Build(m_divisor, m_remainderBits, m_bytes);
    if (m_window == Window::Wide)
        return true;
    return WideWindowPays(m_narrowTable, *m_wideTable, m_remainderBits, BitCursor{m_readAt, 0, 0},
                          m_readEnd - kInputMargin);
}

bool StreamDecoder::ChooseOneWord()
{
    if (m_window != Window::OneWord &&
        (m_window != Window::Sampled || m_symbolCount < kOneWordSymbols ||
         size_t(m_readEnd - m_readAt) < kInputMargin))
        return false;
    m_oneWordTable.Build(m_divisor, m_remainderBits, m_bytes);
    return m_window == Window::OneWord ||
           OneWordPays(m_narrowTable, m_oneWordTable, m_remainderBits, BitCursor{m_readAt, 0, 0},
                       m_readEnd - kInputMargin);
}

golomb::Status StreamDecoder::DecodeSymbols()
{
    m_oneWord = false;
    if (m_symbolCount == 0)
        return golomb::Status::Complete;
    // A short stream that its first block holds whole is decoded by the
    // exact reader alone: building the lookup table would cost more than
    // the whole decode. Tests that choose a window keep the table.
    if (m_window == Window::Sampled && m_symbolCount <= kShortStreamSymbols &&
        size_t(m_readEnd - m_headerSet->bytes) < m_blockLimit)
        return DecodeShort();
    m_narrowTable.Build(m_divisor, m_remainderBits, m_bytes);
    if (ChooseWideWindow())
        return DecodeAll(*m_wideTable);
    m_oneWord = ChooseOneWord();
    return DecodeAll(m_narrowTable);
}

golomb::Status StreamDecoder::DecodeShort()
{
    // The exact reader loads 8 bytes at a time: the slack after the block
    // is read, though nothing in it is used.
    m_headerSet->ClearSlack();
    const uint8_t* const base = m_headerSet->Base();
    uint8_t out[kShortStreamSymbols];
    // Word by word while the refills stay inside the data; the exact reader
    // takes the rest, and any word longer than a refill.
    BitCursor cursor = {m_readAt, 0, 0};
    uint8_t* const at = DecodeWords(cursor, WordBook{m_bytes, m_divisor, m_remainderBits},
                                    m_readEnd - kInputMargin, out, out + m_symbolCount);
    ExactReader reader = {
        base, BitPosition(cursor, base), (m_readEnd - base) * 8, 0, m_divisor, m_remainderBits};
    uint32_t decoded = uint32_t(at - out);
    uint32_t index;
    while (decoded < m_symbolCount && reader.DecodeValue(index))
        out[decoded++] = Lookup(index);
    if (decoded > 0 && !m_output->Write(out, decoded))
        return golomb::Status::WriteError;
    if (decoded < m_symbolCount)
        return m_blocks.Failed() ? golomb::Status::ReadError : golomb::Status::Truncated;
    m_endBit = StreamBit(*m_headerSet, uint64_t(reader.position));
    return golomb::Status::Complete;
}

} // namespace golomb::detail
