#include "decoder/code_word_table.h"

#include "format/populate_pages.h"
#include "format/table_byte.h"

namespace golomb::detail
{

template <int Bits>
void CodeWordTable<Bits>::Build(uint32_t divisor, int remainderBits, const uint8_t bytes[256])
{
    PopulatePages(m_entries, sizeof m_entries);
    for (uint32_t pattern = 0; pattern < kEntries; ++pattern)
    {
        CodeWordEntry& entry = m_entries[pattern];
        entry = CodeWordEntry();
        int position = 0; // bits of the pattern used so far
        while (entry.symbols < CodeWordEntry::kSymbolsPerEntry)
        {
            int ones = 0;
            while (position + ones < Bits && (pattern >> (Bits - 1 - position - ones) & 1))
                ++ones;
            const int length = ones + 1 + remainderBits;
            if (position + length > Bits)
                break;
            const int shift = Bits - position - length;
            const uint32_t remainder = (pattern >> shift) & ((1u << remainderBits) - 1);
            const uint32_t index = uint32_t(ones) * divisor + remainder;
            entry.bytes[entry.symbols++] = TableByte(bytes, index);
            position += length;
        }
        entry.bits = uint8_t(position);
    }
}

template class CodeWordTable<12>;
template class CodeWordTable<14>;

} // namespace golomb::detail
