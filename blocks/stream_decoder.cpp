#include "blocks/stream_decoder.h"

#include <cstring>
#include <limits>

#include "decoder/bit_cursor.h"
#include "decoder/window_choice.h"

namespace golomb::detail
{

namespace
{
// Streams of fewer symbols keep the narrow table.
const uint32_t kWideWindowSymbols = 4 << 20;
} // namespace

StreamDecoder::StreamDecoder(golomb::Source* input, golomb::Sink* output)
    : m_output(output), m_blocks(input, std::numeric_limits<uint64_t>::max()), m_header(),
      m_divisor(0), m_remainderBits(0), m_symbolCount(0), m_headerSet(nullptr), m_readAt(nullptr),
      m_readEnd(nullptr), m_firstBlock(0), m_blockSize(BlockSizeFor(input->Length())),
      m_blockLimit(m_blockSize), m_window(Window::Sampled), m_threads(ThreadTeam::Resolve(0)),
      m_inLanes(VectorLanesAvailable()), m_pool(1, m_blockSize), m_progress(), m_remaining(0),
      m_carry(), m_written(0)
{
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
    while (golomb::ReadHeader(bytes, size, m_header, needed) == golomb::Status::Truncated)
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
    golomb::FlatTable(m_header, m_bytes);
    m_endBit = 8 * uint64_t(golomb::kHeaderSize + m_header.table.size());
    return true;
}

bool StreamDecoder::ReadHeaderByte(uint8_t& byte)
{
    if (m_readAt == m_readEnd)
    {
        if (!m_headerSet)
            m_headerSet = m_pool.Take();
        m_readAt = m_headerSet->Block();
        m_readEnd = m_readAt + ReadBlock(*m_headerSet, m_blockLimit, m_firstBlock);
        if (m_readAt == m_readEnd)
            return false;
    }
    byte = *m_readAt++;
    return true;
}

size_t StreamDecoder::ReadBlock(BlockSet& set, size_t size, uint64_t& number)
{
    set.input.Populate(BlockSet::kCarryRoom + size + BlockSet::kSlack);
    return m_blocks.Next(set.Block(), size, number, &set.offset);
}

// Building and judging the wide table takes about as long as decoding a few
// hundred thousand symbols, so only long streams try it.
bool StreamDecoder::ChooseWideWindow()
{
    if (m_window == Window::Narrow)
        return false;
    if (m_window == Window::Sampled &&
        (m_symbolCount < kWideWindowSymbols || size_t(m_readEnd - m_readAt) < kInputMargin))
        return false;
    m_wideTable.Build(m_divisor, m_remainderBits, m_bytes);
    if (m_window == Window::Wide)
        return true;
    return WideWindowPays(m_narrowTable, m_wideTable, m_remainderBits, BitCursor{m_readAt, 0, 0},
                          m_readEnd - kInputMargin);
}

golomb::Status StreamDecoder::DecodeSymbols()
{
    if (m_symbolCount == 0)
        return golomb::Status::Complete;
    m_narrowTable.Build(m_divisor, m_remainderBits, m_bytes);
    return ChooseWideWindow() ? DecodeAll(m_wideTable) : DecodeAll(m_narrowTable);
}

} // namespace golomb::detail
