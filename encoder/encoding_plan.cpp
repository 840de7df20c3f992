#include "encoder/encoding_plan.h"

#include "decoder/golomb_format.h"

#include <algorithm>

EncodingPlan::EncodingPlan(const ByteCounts& counts) : m_symbolCount(0), m_divisor(0)
{
    for (int byte = 0; byte < 256; ++byte)
    {
        m_present[byte] = counts[byte] > 0;
        m_index[byte] = 0;
        if (m_present[byte])
            m_table.push_back(wxUint8(byte));
        m_symbolCount += counts[byte];
    }
    // The table holds at least one entry, so an empty input still makes a
    // well-formed file.
    if (m_table.empty())
        m_table.push_back(0);
    std::stable_sort(m_table.begin(), m_table.end(),
                     [&counts](wxUint8 a, wxUint8 b) { return counts[a] > counts[b]; });
    for (size_t i = 0; i < m_table.size(); ++i)
    {
        m_index[m_table[i]] = wxUint32(i);
        m_rankCounts.push_back(counts[m_table[i]]);
    }

    wxUint64 best = FileSize(0);
    for (wxUint32 divisor = 1; divisor <= MAX_DIVISOR; ++divisor)
    {
        const wxUint64 size = FileSize(divisor);
        if (best == 0 || size < best)
        {
            best = size;
            m_divisor = divisor;
        }
    }
}

wxUint64 EncodingPlan::FileSize(wxUint32 divisor) const
{
    if (divisor == 0 && m_table.size() > 1)
        return 0;
    const wxUint64 width = wxUint64(RemainderBits(divisor));
    wxUint64 bits = 0;
    for (size_t index = 0; index < m_rankCounts.size(); ++index)
    {
        const wxUint64 quotient = divisor == 0 ? 0 : index / divisor;
        bits += m_rankCounts[index] * (quotient + 1 + width);
    }
    return HEADER_SIZE + m_table.size() + (bits + 7) / 8;
}
