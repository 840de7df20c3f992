#pragma once

#include <cstddef>

namespace golomb::detail
{

// The cache line of every processor the prefetching was tuned on. Where a
// processor's lines differ, prefetching steps by the wrong amount and costs
// speed, never correctness.
const size_t kCacheLine = 64;

} // namespace golomb::detail
