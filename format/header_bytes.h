#pragma once

#include "golomb/format.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace golomb::detail
{

// Puts the header and table bytes at `into`, which holds kMaxHeaderBytes:
// the divisor, the table's size less one, the symbol count little-endian,
// then the table of 1 to 256 entries. Returns how many bytes it put. In
// place, so that an encoder used again allocates nothing for its header.
inline size_t PutHeader(uint8_t divisor, const uint8_t* table, size_t tableSize,
                        uint32_t symbolCount, uint8_t* into)
{
    into[0] = divisor;
    into[1] = uint8_t(tableSize - 1);
    for (int i = 0; i < 4; ++i)
        into[2 + i] = uint8_t(symbolCount >> (8 * i));
    std::memcpy(into + golomb::kHeaderSize, table, tableSize);
    return golomb::kHeaderSize + tableSize;
}

} // namespace golomb::detail
