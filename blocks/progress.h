#pragma once

#include <cstddef>
#include <cstdint>

namespace golomb::detail
{

// Where a codec reports how far a run has come, once per block: `done` of
// `total` units of work, and the bytes written so far. The codecs know
// nothing of how, or whether, it is shown.
struct ProgressReport
{
    void (*update)(void* context, uint64_t done, uint64_t total, uint64_t written);
    void* context;

    void Update(uint64_t done, uint64_t total, uint64_t written) const
    {
        if (update)
            update(context, done, total, written);
    }
};

} // namespace golomb::detail
