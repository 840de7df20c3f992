#include "encoder/encoding_plan.h"

#include "golomb/format.h"

#include <algorithm>

namespace golomb::detail
{

EncodingPlan::EncodingPlan(const ByteCounts& counts) : m_symbolCount(0), m_divisor(0)
{
    for (int byte = 0; byte < 256; ++byte)
    {
        m_present[byte] = counts[byte] > 0;
        m_index[byte] = 0;
        if (m_present[byte])
            m_table.push_back(uint8_t(byte));
        m_symbolCount += counts[byte];
    }
    // The table holds at least one entry, so an empty input still makes a
    // well-formed file.
    if (m_table.empty())
        m_table.push_back(0);
    std::stable_sort(m_table.begin(), m_table.end(),
                     [&counts](uint8_t a, uint8_t b) { return counts[a] > counts[b]; });
    for (size_t i = 0; i < m_table.size(); ++i)
    {
        m_index[m_table[i]] = uint32_t(i);
        m_rankCounts.push_back(counts[m_table[i]]);
    }

    uint64_t best = FileSize(0);
    for (uint32_t divisor = 1; divisor <= golomb::kMaxDivisor; ++divisor)
    {
        const uint64_t size = FileSize(divisor);
        if (best == 0 || size < best)
        {
            best = size;
            m_divisor = divisor;
        }
    }
}

uint64_t EncodingPlan::FileSize(uint32_t divisor) const
{
    if (divisor == 0 && m_table.size() > 1)
        return 0;
    const uint64_t width = uint64_t(golomb::RemainderBits(divisor));
    uint64_t bits = 0;
    for (size_t index = 0; index < m_rankCounts.size(); ++index)
    {
        const uint64_t quotient = divisor == 0 ? 0 : index / divisor;
        bits += m_rankCounts[index] * (quotient + 1 + width);
    }
    return golomb::kHeaderSize + m_table.size() + (bits + 7) / 8;
}

} // namespace golomb::detail
