#include "encoder/ordered_output.h"

#include "io/stream_io.h"

#include <cstring>

namespace
{
// Shifts `size` bytes right by `shift` bits (1 to 7) in place, `in` filling
// the top bits of the first byte; returns the bits shifted out of the last
// byte, at the top of a byte. Whole words at a time, most significant byte
// first.
wxUint8 ShiftRight(wxUint8* data, size_t size, int shift, wxUint8 in)
{
    wxUint64 carry = wxUint64(in) << 56;
    size_t i = 0;
    for (; size - i >= 8; i += 8)
    {
        wxUint64 word;
        std::memcpy(&word, data + i, sizeof word);
        word = wxUINT64_SWAP_ON_LE(word);
        const wxUint64 shifted = wxUINT64_SWAP_ON_LE(carry | word >> shift);
        carry = word << (64 - shift);
        std::memcpy(data + i, &shifted, sizeof shifted);
    }
    for (; i < size; ++i)
    {
        const wxUint8 byte = data[i];
        data[i] = wxUint8(carry >> 56 | byte >> shift);
        carry = wxUint64(byte) << (64 - shift);
    }
    return wxUint8(carry >> 56);
}
} // namespace

OrderedOutput::OrderedOutput(wxOutputStream* stream)
    : m_stream(stream), m_pending(0), m_pendingCount(0), m_written(0)
{
}

bool OrderedOutput::Append(wxUint8* data, wxUint64 bits)
{
    const size_t size = size_t((bits + 7) / 8);
    const wxUint8 carry =
        m_pendingCount == 0 ? 0 : ShiftRight(data, size, m_pendingCount, m_pending);
    const wxUint64 total = bits + wxUint64(m_pendingCount);
    const size_t whole = size_t(total / 8);
    m_pendingCount = int(total % 8);
    m_pending = m_pendingCount == 0 ? 0 : whole < size ? data[whole] : carry;
    if (whole == 0)
        return true;
    if (!WriteBlock(m_stream, data, whole))
        return false;
    m_written += whole;
    return true;
}

bool OrderedOutput::Finish()
{
    if (m_pendingCount == 0)
        return true;
    m_pendingCount = 0;
    if (!WriteBlock(m_stream, &m_pending, 1))
        return false;
    ++m_written;
    return true;
}
