#pragma once

#include "tests/reference_decoder.h"

#include <cstdint>

// The six header bytes of a compressed file.
Bytes Header(uint8_t divisor, uint8_t tableSizeMinusOne, uint32_t count);

// Builds a code stream bit by bit, most significant bit of each byte first.
class BitWriter
{
public:
    // Appends `count` copies of `bit`.
    void Put(int bit, size_t count = 1);
    // Appends the low `width` bits of `value`, most significant first.
    void PutBits(uint32_t value, int width);
    const Bytes& Get() const { return m_bytes; }

private:
    Bytes m_bytes;
    size_t m_bits = 0;
};
