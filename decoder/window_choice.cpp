#include "decoder/window_choice.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>

namespace golomb::detail
{

namespace
{
// Lookups in a sample, and the fewest worth judging by.
const uint32_t kSampleLookups = 16384;
const uint32_t kMinSampleLookups = 4096;
// Table entries per 64-byte cache line, and the lines of a 32 KiB cache.
const size_t kEntriesPerLine = 64 / sizeof(CodeWordEntry);
const size_t kCachedLines = 32 * 1024 / 64;

struct Sample
{
    uint32_t lookups;
    uint32_t symbols;
    int64_t endBit;
};

// Steps `table` along the stream for up to `lookups` lookups, or until
// `endBit`, as the fast loop does: a code word longer than the window takes
// a step of its own, and one longer than a refill ends the walk. Counts the
// lookups that land in each cache line of the table in `lines`, when given.
template <class Table>
Sample Walk(const Table& table, int width, BitCursor cursor, const uint8_t* inLast,
            uint32_t lookups, int64_t endBit, HeapVector<uint32_t>* lines)
{
    const uint8_t* const base = cursor.in;
    Sample sample = {0, 0, 0};
    while (sample.lookups < lookups && cursor.in <= inLast && BitPosition(cursor, base) < endBit)
    {
        Refill(cursor);
        const CodeWordEntry& entry = table.Lookup(cursor.bits);
        int bits = entry.bits;
        if (entry.symbols == 0)
        {
            bits = CountLeadingOnes(cursor.bits) + 1 + width;
            if (bits > cursor.count)
                break;
        }
        if (lines)
            ++(*lines)[(cursor.bits >> (64 - Table::kLookupBits)) / kEntriesPerLine];
        ++sample.lookups;
        sample.symbols += std::max<uint32_t>(entry.symbols, 1);
        cursor.bits <<= bits;
        cursor.count -= bits;
    }
    sample.endBit = BitPosition(cursor, base);
    return sample;
}

// The wide table must decode this many times the symbols per lookup of the
// narrow one: it costs the time to build it, and its lookups are a little
// slower even in cache.
const double kWideGain = 1.1;
// The share of the wide table's lookups that must fall on its hottest lines,
// which fit the first-level cache beside the rest of the loop's data.
const double kHotShare = 0.85;
} // namespace

bool WideWindowPays(const NarrowTable& narrow, const WideTable& wide, int width,
                    const BitCursor& start, const uint8_t* inLast)
{
    HeapVector<uint32_t> lines(WideTable::kEntries / kEntriesPerLine);
    const Sample wideSample = Walk(wide, width, start, inLast, kSampleLookups,
                                   std::numeric_limits<int64_t>::max(), &lines);
    if (wideSample.lookups < kMinSampleLookups)
        return false;
    const Sample narrowSample =
        Walk(narrow, width, start, inLast, std::numeric_limits<uint32_t>::max(), wideSample.endBit,
             nullptr);
    // Each lookup is a step in a chain of dependent loads, so the wide table
    // pays where it takes clearly fewer steps and the steps stay in the
    // first-level cache: a stream that a Golomb code fits well looks random
    // and spreads its lookups over the whole table, which then misses on
    // nearly every step.
    // The narrow walk covers the same code words, a few bits less at most,
    // with lookups of fewer bits: it has made thousands of lookups too.
    const double perWide = double(wideSample.symbols) / wideSample.lookups;
    const double perNarrow = double(narrowSample.symbols) / narrowSample.lookups;
    std::nth_element(lines.begin(), lines.begin() + kCachedLines, lines.end(),
                     std::greater<uint32_t>());
    const uint64_t hot = std::accumulate(lines.begin(), lines.begin() + kCachedLines, uint64_t(0));
    return perWide >= kWideGain * perNarrow && double(hot) >= kHotShare * wideSample.lookups;
}

namespace
{
// The narrow table must take fewer symbols a lookup than this for the
// one-word loop to pay: it runs twice as many cursors, but each of its
// lookups decodes one word, where the narrow table's take up to four.
const double kOneWordBelow = 1.5;
// The share of words the one-word window may miss: each ends a round of
// every cursor and is decoded by the checked steps.
const double kOneWordLongShare = 0.002;
} // namespace

bool OneWordPays(const NarrowTable& narrow, const OneWordTable& oneWord, int width,
                 const BitCursor& start, const uint8_t* inLast)
{
    const Sample sample = Walk(narrow, width, start, inLast, kSampleLookups,
                               std::numeric_limits<int64_t>::max(), nullptr);
    if (sample.lookups < kMinSampleLookups ||
        double(sample.symbols) >= kOneWordBelow * sample.lookups)
        return false;
    BitCursor cursor = start;
    const uint8_t* const base = start.in;
    uint32_t words = 0;
    uint32_t longWords = 0;
    while (cursor.in <= inLast && BitPosition(cursor, base) < sample.endBit)
    {
        Refill(cursor);
        const uint16_t entry = oneWord.Lookup(cursor.bits);
        int bits = entry & 63;
        if (entry & OneWordTable::kLongWord)
        {
            ++longWords;
            bits = CountLeadingOnes(cursor.bits) + 1 + width;
            if (bits > cursor.count)
                break;
        }
        ++words;
        cursor.bits <<= bits;
        cursor.count -= bits;
    }
    return double(longWords) <= kOneWordLongShare * words;
}

} // namespace golomb::detail
