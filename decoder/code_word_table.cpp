#include "decoder/code_word_table.h"

template <int Bits>
void CodeWordTable<Bits>::Build(wxUint32 divisor, int remainderBits, const wxUint8 bytes[256])
{
    for (wxUint32 pattern = 0; pattern < kEntries; ++pattern)
    {
        CodeWordEntry& entry = m_entries[pattern];
        entry = CodeWordEntry();
        int position = 0; // bits of the pattern used so far
        while (entry.symbols < CodeWordEntry::kMaxSymbols)
        {
            int ones = 0;
            while (position + ones < Bits && (pattern >> (Bits - 1 - position - ones) & 1))
                ++ones;
            const int length = ones + 1 + remainderBits;
            if (position + length > Bits)
                break;
            const int shift = Bits - position - length;
            const wxUint32 remainder = (pattern >> shift) & ((1u << remainderBits) - 1);
            const wxUint32 index = wxUint32(ones) * divisor + remainder;
            entry.bytes[entry.symbols++] = index < 256 ? bytes[index] : 0;
            position += length;
        }
        entry.bits = wxUint8(position);
    }
}

template class CodeWordTable<12>;
template class CodeWordTable<14>;
