#pragma once

#include <cstdint>

namespace golomb::detail
{

// Decodes the one code word at the top of the next stream bits per lookup,
// for streams whose code words are too long for the multi-word tables to
// take more than one a lookup (random bytes). An entry is two bytes: the
// word's length in the low byte, where a variable shift reads only its low
// six bits, and its output byte above it. A word longer than the window
// has length 0 and kLongWord set: the cursor stands still, every further
// lookup in the round repeats it, and the loop hands it to the exact reader.
class OneWordTable
{
public:
    static const int kLookupBits = 11;
    static const uint32_t kEntries = uint32_t(1) << kLookupBits;
    static const uint16_t kLongWord = 0x80;
    // Lookups a round: after a refill 56 bits or more are counted, and each
    // lookup takes at most the window's bits.
    static const int kStepsPerRound = 56 / kLookupBits;

    // `bytes` maps each index below 256 to its output byte.
    void Build(uint32_t divisor, int remainderBits, const uint8_t bytes[256]);

    // `bits` holds the next bits of the stream from its most significant bit.
    uint16_t Lookup(uint64_t bits) const { return m_entries[bits >> (64 - kLookupBits)]; }

private:
    alignas(64) uint16_t m_entries[kEntries];
};

} // namespace golomb::detail
