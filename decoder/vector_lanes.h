#pragma once

// Many cursors over one buffer, decoded side by side in the lanes of
// 512-bit registers: each lane counts a code word's ones with one
// leading-zero count, instead of a table step per cursor. A lane takes one
// code word a step and reloads its 64 bits once a round.
#include "decoder/warm_lines.h"
#include "format/cache_line.h"

#include <cstddef>
#include <cstdint>

namespace golomb::detail
{

struct LaneSet
{
    static constexpr int kLanes = 24;
    // Code words a lane decodes a round at most: as many as its store
    // holds. Those that end past the bits its reload holds are left for the
    // next round.
    static constexpr int kMaxWordsPerRound = 8;
    // Bytes a lane's round stores at its output: the round's symbols, then
    // zeros that the next round overwrites.
    static constexpr size_t kRoundStore = 8;
    // Bits of the stream a lane's reload holds at the least: 64 less the 7
    // bits before its position in the first byte.
    static constexpr int kReloadBits = 57;
    // Lines of output, and of input, brought to cache a round: no fewer
    // than a round writes, or reads.
    static constexpr int kWarmLines = 3;

    // Per lane, in bits from the buffer's base: a lane runs while its
    // position is before its stop and its output at or before its last.
    uint64_t position[kLanes];
    uint64_t stop[kLanes];
    uint8_t* out[kLanes];
    uint8_t* outLast[kLanes];
    // Code words each lane decodes a round, 4 to kMaxWordsPerRound: no more
    // than the bits of a reload likely hold, since the steps for words
    // past them are wasted.
    int wordsPerRound;
    // Brought to cache kWarmLines a round, each range from its start.
    WarmLines warm;
};
static_assert(LaneSet::kLanes * LaneSet::kMaxWordsPerRound <= LaneSet::kWarmLines * kCacheLine,
              "the output warmed keeps ahead of a round's output");
static_assert(LaneSet::kLanes * LaneSet::kReloadBits <= 8 * LaneSet::kWarmLines * kCacheLine,
              "the input warmed keeps ahead of a round's input");

// Whether this processor runs the lanes: kernels/dispatch.cpp decides, once
// a process, and GOLOMB_DISABLE_CPU_FEATURES=1 says no on any processor.
bool VectorLanesAvailable();

// Decodes rounds on every running lane until none runs. A lane whose next
// code word is longer than a reload holds pauses before it; the
// returned mask has a bit for each paused lane, for a careful step to move
// it on before the next call. `bytes` is the 256-entry symbol table, zero
// past its end; `base` must allow 8-byte loads at every running position.
uint32_t RunVectorLanes(LaneSet& lanes, const uint8_t* base, uint32_t divisor, int width,
                        const uint8_t* bytes);

} // namespace golomb::detail
