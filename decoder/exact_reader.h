#pragma once

#include "decoder/bit_cursor.h"
#include "format/byte_order.h"

#include <cstddef>
#include <cstdint>

#include <cstring>

namespace golomb::detail
{

// Reads code words one at a time, exactly up to the end of the data it is
// given, however long they are. A code word that runs past the end is left
// for the data that follows: its ones so far are counted in `pendingOnes`,
// and `position` stays at its zero-bit, if that was read, so that it never
// trails the end by more than the zero-bit and a remainder. Positions count
// bits from `base`; the 8 bytes after the end must be readable.
struct ExactReader
{
    const uint8_t* base;
    int64_t position;
    int64_t end; // the first bit past the data
    uint32_t pendingOnes;
    uint32_t divisor;
    int width;

    // The 57 or more bits from `position` on, from the top.
    uint64_t Peek() const { return LoadBigEndian64(base + position / 8) << (position % 8); }

    // Reads a quotient of any length, the ones pending included, and its
    // zero-bit; false, counting the ones, when the data ends first.
    bool ReadUnary(uint32_t& quotient)
    {
        for (;;)
        {
            const int64_t left = end - position;
            if (left <= 0)
                return false;
            const int valid = left < 57 ? int(left) : 57;
            const int leading = CountLeadingOnes(Peek());
            if (leading < valid)
            {
                // Wraps modulo 2^32, as the index does.
                quotient = pendingOnes + uint32_t(leading);
                pendingOnes = 0;
                position += leading + 1;
                return true;
            }
            pendingOnes += uint32_t(valid);
            position += valid;
        }
    }

    bool ReadRemainder(uint32_t& remainder)
    {
        if (end - position < width)
            return false;
        // Shifting in two steps keeps a zero width from shifting by 64.
        remainder = uint32_t(Peek() >> (63 - width) >> 1);
        position += width;
        return true;
    }

    // Decodes the next code word; false when it does not end inside the data.
    bool DecodeValue(uint32_t& index)
    {
        uint32_t quotient;
        if (!ReadUnary(quotient))
            return false;
        uint32_t remainder;
        if (!ReadRemainder(remainder))
        {
            // Back to the zero-bit: the remainder comes with the next data.
            pendingOnes = quotient;
            position -= 1;
            return false;
        }
        index = quotient * divisor + remainder;
        return true;
    }
};

} // namespace golomb::detail
