#pragma once

#include "format/library_heap.h"

#include <cstddef>
#include <cstdint>

namespace golomb::detail
{

// What one lookup decodes: the bytes of the code words that lie wholly
// inside the window (up to kSymbolsPerEntry), and how many bits those take. An
// entry with no symbols means the first code word is longer than the window.
// Eight bytes, so that an entry's address is a scaled index.
struct CodeWordEntry
{
    static const int kSymbolsPerEntry = 4;

    uint8_t bytes[kSymbolsPerEntry];
    uint8_t symbols;
    uint8_t bits;
    uint8_t unused[2];
};

// Decodes the short code words at the top of the next stream bits in one
// lookup: an entry for every possible value of the next Bits bits; the
// table's window is those Bits bits.
template <int Bits> class CodeWordTable : public HeapObject
{
public:
    static const int kLookupBits = Bits;
    static const size_t kEntries = size_t(1) << Bits;

    // `bytes` maps each index below 256 to its output byte.
    void Build(uint32_t divisor, int remainderBits, const uint8_t bytes[256]);

    // `bits` holds the next bits of the stream from its most significant bit.
    const CodeWordEntry& Lookup(uint64_t bits) const
    {
        return m_entries[bits >> (64 - kLookupBits)];
    }

private:
    // Fills the entries of every pattern that starts with `prefix`, the
    // `position` bits of the code words in `entry`.
    void Fill(uint32_t prefix, int position, const CodeWordEntry& entry, uint32_t divisor,
              int remainderBits, const uint8_t bytes[256]);

    alignas(64) CodeWordEntry m_entries[kEntries];
};

// The narrow table fits a first-level data cache (32 KiB) whatever the stream
// looks like. The wide one decodes more code words per lookup but is four
// times the size: it pays only where the stream's lookups keep to a small
// part of it.
typedef CodeWordTable<12> NarrowTable;
typedef CodeWordTable<14> WideTable;

} // namespace golomb::detail
