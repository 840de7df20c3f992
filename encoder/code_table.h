#pragma once

#include "encoder/bit_packer.h"
#include "encoder/byte_tally.h"
#include "encoder/encoding_plan.h"

#include <cstddef>
#include <cstdint>

#include "format/library_heap.h"

namespace golomb::detail
{

// The code word of every byte value under one plan, and the loop that codes
// input with them.
class CodeTable : public HeapObject
{
public:
    // Inputs of fewer symbols go without the pair table: building its 512 KiB
    // (faulting them in, in a new process) costs about what it saves on a
    // megabyte against coding three bytes a step without it (measured on
    // mixed files of a system's folders).
    static const uint64_t kPairTableSymbols = 1 << 20;

    // With `pairs`, also the table of joined pairs the fast loop looks up:
    // 64K entries, which pay for their building only on long inputs.
    CodeTable(const EncodingPlan& plan, bool pairs);

    // Makes the table again for another plan, in place: the pair table's
    // memory is kept, so a coder used again allocates nothing.
    void Rebuild(const EncodingPlan& plan, bool pairs);

    // Codes bytes from `p` towards `end` into `packer`, as many as `room`
    // output bytes surely hold, moves `p` past them and counts them into
    // `tally`. False, with `p` before it, when a byte is not in the table:
    // the input is not what was counted.
    bool Encode(const uint8_t*& p, const uint8_t* end, BitPacker& packer, size_t room,
                ByteTally& tally) const;

    // The bits of `byte`'s code word; for a byte not in the table, more
    // than any code word has.
    int Length(uint8_t byte) const { return m_codes[byte].length; }

    // The bytes the table holds, the pair table's included.
    size_t MemoryBytes() const { return sizeof *this + m_pairs.capacity() * sizeof m_pairs[0]; }

private:
    // A code word as bits to append: `length` bits, right-aligned in `bits`.
    struct CodeWord
    {
        uint64_t bits;
        int length;
    };

    static bool PutAny(const CodeWord& code, BitPacker& packer);

    CodeWord m_codes[256];
    // The code words of every pair of bytes, indexed by first | second << 8
    // (a little-endian load of the pair): the first byte's code word on top,
    // both left-aligned in the word, the length in the low 8 bits, which no
    // code bit reaches. A pair that is too long for one step, or holds a
    // byte not in the table, has no bits and length kLongPair. Empty when
    // not built: every byte then takes the careful path.
    HeapVector<uint64_t> m_pairs;
    int m_longest;     // bits of the longest code word in use
    bool m_fetchAhead; // whether the fast loop fetches pairs ahead
};

} // namespace golomb::detail
