#pragma once

#include "format/cache_line.h"

#include <cstdint>

namespace golomb::detail
{

// Memory a thread will touch soon after the stretch it decodes: the output
// it copies that stretch to, and the input it decodes next. The loops bring
// a few of their lines to cache each round, so that those lines arrive
// while the loops compute instead of when the copy or the next stretch
// waits for them. Empty ranges where the place is not known.
struct WarmLines
{
    uint8_t* out;
    uint8_t* outEnd;
    const uint8_t* in;
    const uint8_t* inEnd;
};

// One round's share of a range: brings kLines lines from `next` to cache,
// to be written where kForWrite, and moves `next` past them, while `next`
// is before `end`.
template <int kLines, bool kForWrite, class Pointer>
inline void WarmAhead(Pointer& next, const uint8_t* end)
{
    if (next >= end)
        return;
    for (int line = 0; line < kLines; ++line)
        __builtin_prefetch(next + kCacheLine * line, kForWrite);
    next += kCacheLine * kLines;
}

} // namespace golomb::detail
