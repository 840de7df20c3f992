#pragma once

#include <wx/defs.h>

#include <vector>

// How many times each byte value occurs in an input.
typedef wxUint64 ByteCounts[256];

// The choices that make the smallest file for given byte counts: the table of
// distinct bytes, most frequent first (ties by smaller byte value), and the
// divisor that codes that table in the fewest bytes (ties by smaller divisor).
class EncodingPlan
{
public:
    explicit EncodingPlan(const ByteCounts& counts);

    // The exact file size with `divisor`, header and table included, or 0 when
    // that divisor cannot code this table (divisor 0 codes index 0 only).
    wxUint64 FileSize(wxUint32 divisor) const;

    const std::vector<wxUint8>& GetTable() const { return m_table; }
    wxUint32 GetDivisor() const { return m_divisor; }
    wxUint64 GetSymbolCount() const { return m_symbolCount; }
    // The symbol index of `byte`: its position in the table.
    wxUint32 IndexOf(wxUint8 byte) const { return m_index[byte]; }
    bool Contains(wxUint8 byte) const { return m_present[byte]; }

private:
    std::vector<wxUint8> m_table;
    std::vector<wxUint64> m_rankCounts; // occurrences of m_table[i]
    wxUint32 m_index[256];
    bool m_present[256];
    wxUint64 m_symbolCount;
    wxUint32 m_divisor;
};
