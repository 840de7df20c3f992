#include "decoder/one_word_table.h"

#include "format/table_byte.h"

#include <algorithm>

namespace golomb::detail
{

void OneWordTable::Build(uint32_t divisor, int remainderBits, const uint8_t bytes[256])
{
    // The patterns that start with q ones and a zero form one run of
    // entries; those with more ones than fit form the run at the top.
    uint32_t next = 0;
    for (int ones = 0; ones + 1 + remainderBits <= kLookupBits; ++ones)
    {
        const int length = ones + 1 + remainderBits;
        const uint32_t run = uint32_t(1) << (kLookupBits - length);
        for (uint32_t remainder = 0; remainder < (uint32_t(1) << remainderBits); ++remainder)
        {
            const uint8_t byte = TableByte(bytes, uint32_t(ones) * divisor + remainder);
            std::fill(m_entries + next, m_entries + next + run, uint16_t(byte << 8 | length));
            next += run;
        }
        // Past the remainders of q ones come the patterns of q + 1 ones.
        next = kEntries - (kEntries >> (ones + 1));
    }
    std::fill(m_entries + next, m_entries + kEntries, kLongWord);
}

} // namespace golomb::detail
