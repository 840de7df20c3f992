#pragma once

#include "encoder/encoding_plan.h"

#include <cstring>

namespace golomb::detail
{

// How often each byte value occurs in a block, counted in four interleaved
// lanes so that a run of one value does not stall on a single counter. A
// lane holds counts up to 2^32 - 1, far more than a block.
struct ByteTally
{
    ByteTally() { Clear(); }
    void Clear() { std::memset(lanes, 0, sizeof lanes); }

    void Count(const uint8_t* p, const uint8_t* end)
    {
        for (; end - p >= 4; p += 4)
        {
            ++lanes[0][p[0]];
            ++lanes[1][p[1]];
            ++lanes[2][p[2]];
            ++lanes[3][p[3]];
        }
        for (; p != end; ++p)
            ++lanes[0][*p];
    }

    void AddTo(ByteCounts& counts) const
    {
        for (int byte = 0; byte < 256; ++byte)
            counts[byte] +=
                uint64_t(lanes[0][byte]) + lanes[1][byte] + lanes[2][byte] + lanes[3][byte];
    }

    uint32_t lanes[4][256];
};

} // namespace golomb::detail
