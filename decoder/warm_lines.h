#pragma once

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

} // namespace golomb::detail
