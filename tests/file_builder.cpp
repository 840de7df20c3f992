/*
 * Builds compressed files by hand: a header without its table, then codes packed bit by bit.
 */
#include "tests/file_builder.h"

#include "golomb/format.h"

Bytes Header(uint8_t divisor, uint8_t tableSizeMinusOne, uint32_t count)
{
    // The zero-filled table matters for its size alone; callers append their own entries after the
    // six bytes.
    const golomb::Header header = {divisor, Bytes(size_t(tableSizeMinusOne) + 1), count};
    const Bytes bytes = golomb::WriteHeader(header);
    return Bytes(bytes.begin(), bytes.begin() + golomb::kHeaderSize);
}

void BitWriter::Put(int bit, size_t count)
{
    for (size_t i = 0; i < count; ++i, ++m_bits)
    {
        if (m_bits % 8 == 0)
            m_bytes.push_back(0);
        // The bit must be 0 or 1, or it would spill into its neighbours.
        m_bytes.back() |= uint8_t(bit << (7 - m_bits % 8));
    }
}

void BitWriter::PutBits(uint32_t value, int width)
{
    for (int n = width - 1; n >= 0; --n)
        Put(int(value >> n) & 1);
}
