#include "decoder/code_word_table.h"

#include "format/populate_pages.h"
#include "format/table_byte.h"

#include <algorithm>

namespace golomb::detail
{

template <int Bits>
void CodeWordTable<Bits>::Build(uint32_t divisor, int remainderBits, const uint8_t bytes[256])
{
    PopulatePages(m_entries, sizeof m_entries);
    Fill(0, 0, CodeWordEntry(), divisor, remainderBits, bytes);
}

// Walks the code words that fit instead of decoding every pattern: the
// patterns that start with the same words share their entry's beginning,
// and those whose next word does not fit form one range at the top (they
// start with too many ones). Each entry is written once, so a table costs
// about as many steps as it has entries, not several decodes an entry.
template <int Bits>
void CodeWordTable<Bits>::Fill(uint32_t prefix, int position, const CodeWordEntry& entry,
                               uint32_t divisor, int remainderBits, const uint8_t bytes[256])
{
    const int free = Bits - position;
    CodeWordEntry* const first = m_entries + (size_t(prefix) << free);
    const size_t span = size_t(1) << free;
    CodeWordEntry done = entry;
    done.bits = uint8_t(position);
    // Next words of q ones fit while q + 1 + remainderBits <= free.
    const int fitting = entry.symbols == CodeWordEntry::kSymbolsPerEntry ? 0 : free - remainderBits;
    if (fitting <= 0)
    {
        std::fill(first, first + span, done);
        return;
    }
    for (int ones = 0; ones < fitting; ++ones)
    {
        const int length = ones + 1 + remainderBits;
        const uint32_t word = ((uint32_t(1) << ones) - 1) << (1 + remainderBits);
        for (uint32_t remainder = 0; remainder < (uint32_t(1) << remainderBits); ++remainder)
        {
            CodeWordEntry next = entry;
            next.bytes[next.symbols++] = TableByte(bytes, uint32_t(ones) * divisor + remainder);
            Fill(prefix << length | word | remainder, position + length, next, divisor,
                 remainderBits, bytes);
        }
    }
    std::fill(first + span - (span >> fitting), first + span, done);
}

template class CodeWordTable<12>;
template class CodeWordTable<14>;

} // namespace golomb::detail
