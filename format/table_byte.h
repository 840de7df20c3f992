#pragma once

#include "golomb/format.h"

#include <cstdint>

namespace golomb::detail
{

// The output byte of symbol index `index` in a table FlatTable made: the
// table's entry, or 00 for an index without one, 256 and beyond included.
// The one place that rule is written for the decoders.
inline uint8_t TableByte(const uint8_t* bytes, uint32_t index)
{
    return index < golomb::kMaxTableSize ? bytes[index] : 0;
}

} // namespace golomb::detail
