#include "tests/file_builder.h"

Bytes Header(wxUint8 divisor, wxUint8 tableSizeMinusOne, wxUint32 count)
{
    return Bytes{divisor,
                 tableSizeMinusOne,
                 wxUint8(count),
                 wxUint8(count >> 8),
                 wxUint8(count >> 16),
                 wxUint8(count >> 24)};
}

void BitWriter::Put(int bit, size_t count)
{
    for (size_t i = 0; i < count; ++i, ++m_bits)
    {
        if (m_bits % 8 == 0)
            m_bytes.push_back(0);
        m_bytes.back() |= wxUint8(bit << (7 - m_bits % 8));
    }
}

void BitWriter::PutBits(wxUint32 value, int width)
{
    for (int n = width - 1; n >= 0; --n)
        Put(int(value >> n) & 1);
}
