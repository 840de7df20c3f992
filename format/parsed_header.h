#pragma once

#include "golomb/format.h"

#include <cstddef>
#include <cstdint>

namespace golomb::detail
{

// A header as the library keeps it: the table in place and zero past its
// end, so that reading one takes nothing from the heap, and the table is
// the decoders' flat table as it stands (an index past it gives 00).
struct ParsedHeader
{
    uint8_t divisor;
    uint16_t tableSize; // 0 until a header is read
    uint8_t table[golomb::kMaxTableSize];
    uint32_t symbolCount;
};

// golomb::ReadHeader into a ParsedHeader, which it clears first.
golomb::Status ParseHeader(const uint8_t* data, size_t size, ParsedHeader& header,
                           size_t& headerBytes);

} // namespace golomb::detail
