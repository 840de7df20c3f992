#include "decoder/golomb_decoder.h"

#include <cstring>

#include "decoder/bit_cursor.h"
#include "decoder/window_choice.h"

namespace
{
// Streams of fewer symbols keep the narrow table.
const wxUint32 kWideWindowSymbols = 4 << 20;
} // namespace

GolombDecoder::GolombDecoder(wxInputStream* input, wxOutputStream* output)
    : m_input(input), m_output(output), m_divisor(0), m_remainderBits(0), m_tableSize(0),
      m_symbolCount(0), m_bitBuffer(0), m_bitCount(0), m_endOfInput(false),
      m_window(Window::Sampled), m_wideWindow(false), m_bytesPerSymbol(0),
      m_ahead(BlockOutput::kBlockSize), m_helperOutput(BlockOutput::kBlockSize),
      m_helperAhead(BlockOutput::kBlockSize), m_progress()
{
    std::memset(m_bytes, 0, sizeof m_bytes);
}

CodecStatus GolombDecoder::Decode()
{
    m_endOfInput = false;
    if (!ReadHeader())
        return m_input.Failed() ? CodecStatus::ReadError : CodecStatus::Truncated;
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
    if (!m_input.Ensure(1))
        return false;
    byte = *m_input.Begin();
    m_input.Consume(1);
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

// Tops the bit buffer up to at least 56 counted bits, a byte at a time, or
// sets m_endOfInput when the input has no byte left. A byte lands exactly
// where the stream puts it, so OR-ing it over bits already present below
// m_bitCount changes nothing.
void GolombDecoder::RefillBits()
{
    while (m_bitCount <= 55)
    {
        if (m_input.Available() == 0 && !m_input.Fill())
        {
            m_endOfInput = true;
            return;
        }
        m_bitBuffer |= wxUint64(*m_input.Begin()) << (56 - m_bitCount);
        m_input.Consume(1);
        m_bitCount += 8;
    }
}

void GolombDecoder::ConsumeBits(int count)
{
    m_bitBuffer <<= count;
    m_bitCount -= count;
}

// Reads a quotient of any length; false if the input ends before its
// terminating zero-bit.
bool GolombDecoder::ReadUnary(wxUint32& quotient)
{
    wxUint32 ones = 0;
    for (;;)
    {
        RefillBits();
        const int run = CountLeadingOnes(m_bitBuffer);
        if (run < m_bitCount)
        {
            quotient = ones + wxUint32(run);
            ConsumeBits(run + 1);
            return true;
        }
        // Every counted bit is a one: the run goes on past them.
        ones += wxUint32(m_bitCount);
        ConsumeBits(m_bitCount);
        if (m_endOfInput)
            return false;
    }
}

bool GolombDecoder::ReadRemainder(wxUint32& remainder)
{
    if (m_remainderBits == 0)
    {
        remainder = 0;
        return true;
    }
    RefillBits();
    if (m_bitCount < m_remainderBits)
        return false;
    remainder = wxUint32(m_bitBuffer >> (64 - m_remainderBits));
    ConsumeBits(m_remainderBits);
    return true;
}

bool GolombDecoder::DecodeValue(wxUint32& index)
{
    wxUint32 quotient;
    wxUint32 remainder;
    if (!ReadUnary(quotient) || !ReadRemainder(remainder))
        return false;
    index = quotient * m_divisor + remainder;
    return true;
}

// Building and judging the wide table takes about as long as decoding a few
// hundred thousand symbols, so only long streams try it.
bool GolombDecoder::ChooseWideWindow()
{
    if (m_window == Window::Narrow)
        return false;
    if (m_window == Window::Sampled &&
        (m_symbolCount < kWideWindowSymbols || m_input.Available() < kInputMargin))
        return false;
    m_wideTable.Build(m_divisor, m_remainderBits, m_bytes);
    if (m_window == Window::Wide)
        return true;
    return WideWindowPays(m_narrowTable, m_wideTable, m_remainderBits,
                          BitCursor{m_input.Begin(), m_bitBuffer, m_bitCount},
                          m_input.End() - kInputMargin);
}

CodecStatus GolombDecoder::DecodeSymbols()
{
    m_narrowTable.Build(m_divisor, m_remainderBits, m_bytes);
    m_wideWindow = ChooseWideWindow();
    // Until a run has measured it, assume the shortest code words.
    m_bytesPerSymbol = (1 + m_remainderBits) / 8.0;
    wxUint32 remaining = m_symbolCount;
    while (remaining > 0)
    {
        // Both buffers are topped up at half, so that the fast loop always
        // has a large stretch to share out among its cursors.
        if (m_output.Room() < BlockOutput::kBlockSize / 2)
        {
            if (!m_output.Flush())
                return CodecStatus::WriteError;
            m_progress.Update(m_symbolCount - remaining, m_symbolCount, m_output.Written());
        }
        if (m_input.Available() < BlockInput::kRefillBelow)
            m_input.Fill();
        if (m_input.Available() >= kInputMargin && remaining >= kOutputMargin)
        {
            if (DecodeRun(remaining))
                continue;
            break;
        }
        // Near the end of the input or of the count, one careful symbol at a
        // time keeps the end-of-input rules exact.
        wxUint32 index;
        if (!DecodeValue(index))
            break;
        m_output.Put(Lookup(index));
        --remaining;
    }
    if (!m_output.Finish())
        return CodecStatus::WriteError;
    if (remaining == 0)
        return CodecStatus::Complete;
    return m_input.Failed() ? CodecStatus::ReadError : CodecStatus::Truncated;
}
