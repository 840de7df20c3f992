/*
 * Reads the header byte by byte from the first input block, then builds lookup tables and decodes
 * the code words with the narrow or the wide one. The header steps must run in stream order, and a
 * false from one of them ends decoding with an error status. What is left between m_headerAt and
 * m_headerEnd after the table is the start of the code words, and serves as the sample for
 * choosing the table.
 */
#include "decoder/golomb_decoder.h"

#include <cstring>
#include <limits>

#include "decoder/bit_cursor.h"
#include "decoder/window_choice.h"

namespace
{
// Streams of fewer symbols keep the narrow table.
const wxUint32 kWideWindowSymbols = 4 << 20;
// Block sets for two threads: one more than the threads, so that the faster
// one can guess a block while its last one waits for its turn.
const int kBlockSets = 3;
} // namespace

GolombDecoder::GolombDecoder(wxInputStream* input, wxOutputStream* output)
    : m_output(output), m_blocks(input, std::numeric_limits<wxUint64>::max()), m_divisor(0),
      m_remainderBits(0), m_tableSize(0), m_symbolCount(0), m_headerSet(nullptr),
      m_headerAt(nullptr), m_headerEnd(nullptr), m_firstBlock(0),
      m_blockLimit(BlockSet::kBlockSize), m_window(Window::Sampled), m_pool(kBlockSets),
      m_progress(), m_remaining(0), m_carry(), m_written(0)
{
    std::memset(m_bytes, 0, sizeof m_bytes);
}

CodecStatus GolombDecoder::Decode()
{
    if (!ReadHeader())
        return m_blocks.Failed() ? CodecStatus::ReadError : CodecStatus::Truncated;
    return DecodeSymbols();
}

bool GolombDecoder::ReadHeader()
{
    if (!ReadDivisor())
        return false;
    m_remainderBits = RemainderBits(m_divisor);
    return ReadTableSize() && ReadSymbolCount() && ReadSymbolTable();
}

bool GolombDecoder::ReadHeaderByte(wxUint8& byte)
{
    // Fetches a block only when the last is used up; an empty one means end of input or a read
    // error, which Decode tells apart through Failed().
    if (m_headerAt == m_headerEnd)
    {
        if (!m_headerSet)
            m_headerSet = m_pool.Take();
        m_headerAt = m_headerSet->Block();
        m_headerEnd = m_headerAt + m_blocks.Next(m_headerAt, m_blockLimit, m_firstBlock);
        if (m_headerAt == m_headerEnd)
            return false;
    }
    byte = *m_headerAt++;
    return true;
}

bool GolombDecoder::ReadDivisor()
{
    wxUint8 byte;
    if (!ReadHeaderByte(byte))
        return false;
    m_divisor = byte;
    return true;
}

bool GolombDecoder::ReadTableSize()
{
    wxUint8 byte;
    if (!ReadHeaderByte(byte))
        return false;
    // Stored minus one, so 0 means 1 entry and 255 means 256, which keeps ReadSymbolTable inside
    // m_bytes.
    m_tableSize = wxInt32(byte) + 1;
    return true;
}

bool GolombDecoder::ReadSymbolCount()
{
    m_symbolCount = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        wxUint8 byte;
        if (!ReadHeaderByte(byte))
            return false;
        // Least significant byte first: 00 01 00 00 gives 256. The unsigned cast keeps a byte of
        // 0x80 or more from overflowing int at shift 24.
        m_symbolCount |= wxUint32(byte) << shift;
    }
    return true;
}

bool GolombDecoder::ReadSymbolTable()
{
    for (wxInt32 i = 0; i < m_tableSize; ++i)
    {
        wxUint8 byte;
        if (!ReadHeaderByte(byte))
            return false;
        m_symbols[i] = byte;
        m_bytes[i] = byte;
    }
    return true;
}

// Building and judging the wide table takes about as long as decoding a few
// hundred thousand symbols, so only long streams try it.
bool GolombDecoder::ChooseWideWindow()
{
    if (m_window == Window::Narrow)
        return false;
    // The size check also keeps the sample's end, m_headerEnd - kInputMargin, from falling before
    // its start.
    if (m_window == Window::Sampled &&
        (m_symbolCount < kWideWindowSymbols || size_t(m_headerEnd - m_headerAt) < kInputMargin))
        return false;
    m_wideTable.Build(m_divisor, m_remainderBits, m_bytes);
    if (m_window == Window::Wide)
        return true;
    return WideWindowPays(m_narrowTable, m_wideTable, m_remainderBits, BitCursor{m_headerAt, 0, 0},
                          m_headerEnd - kInputMargin);
}

CodecStatus GolombDecoder::DecodeSymbols()
{
    if (m_symbolCount == 0)
        return CodecStatus::Complete;
    // Built even if the wide table wins, since ChooseWideWindow compares the two.
    m_narrowTable.Build(m_divisor, m_remainderBits, m_bytes);
    return ChooseWideWindow() ? DecodeAll(m_wideTable) : DecodeAll(m_narrowTable);
}
