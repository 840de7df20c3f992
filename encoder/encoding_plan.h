#pragma once

#include <cstddef>
#include <cstdint>

#include "format/library_heap.h"

namespace golomb::detail
{

// How many times each byte value occurs in an input.
typedef uint64_t ByteCounts[256];

// The choices that make the smallest file for given byte counts: the table of
// distinct bytes, most frequent first (ties by smaller byte value), and the
// divisor that codes that table in the fewest bytes (ties by smaller divisor).
//
// Every index past the table's end decodes to 0x00, so 0x00 may also be left
// out of the table: it then takes the first index past the end, the index it
// would have as the last entry, and the table is a byte shorter. The plan
// weighs that form too (0x00 ranked last, whatever its count) and takes it
// when its file is smaller; on a tie it keeps 0x00 in the table.
class EncodingPlan : public HeapObject
{
public:
    explicit EncodingPlan(const ByteCounts& counts);

    // Plans again for other counts, in place: a coder used again for
    // another input allocates nothing.
    void Replan(const ByteCounts& counts);

    const HeapVector<uint8_t>& GetTable() const { return m_table; }
    uint32_t GetDivisor() const { return m_divisor; }
    uint64_t GetSymbolCount() const { return m_symbolCount; }
    // The bytes of the file this plan makes: header, table and code words.
    uint64_t GetFileSize() const { return m_fileSize; }
    // The symbol index of `byte`: its position in the table, or for 0x00 left
    // out of it, the first index past the table's end.
    uint32_t IndexOf(uint8_t byte) const { return m_index[byte]; }
    // Puts the file's header and table at `into`, which holds
    // kMaxHeaderBytes; returns how many bytes they take.
    size_t PutHeader(uint8_t* into) const;
    // Whether `byte` occurs in the input, and so has an index.
    bool Contains(uint8_t byte) const { return m_present[byte]; }

private:
    HeapVector<uint8_t> m_table;
    uint32_t m_index[256];
    bool m_present[256];
    uint64_t m_symbolCount;
    uint64_t m_fileSize;
    uint32_t m_divisor;
};

} // namespace golomb::detail
