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
    m_prefixCounts.assign(1, 0);
    for (size_t i = 0; i < m_table.size(); ++i)
    {
        m_index[m_table[i]] = uint32_t(i);
        m_prefixCounts.push_back(m_prefixCounts.back() + counts[m_table[i]]);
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

// Every code word takes its zero-bit and the remainder's width; the ones of
// the quotients add up group by group: the ranks from q * M on take q ones
// each. Prefix sums give a group's count in one step, so a divisor costs
// N / M steps and all 255 of them about 6 N, not 255 N.
uint64_t EncodingPlan::FileSize(uint32_t divisor) const
{
    if (divisor == 0 && m_table.size() > 1)
        return 0;
    const uint64_t width = uint64_t(golomb::RemainderBits(divisor));
    const size_t ranks = m_table.size();
    uint64_t bits = m_symbolCount * (1 + width);
    if (divisor != 0)
    {
        for (size_t start = divisor, quotient = 1; start < ranks; start += divisor, ++quotient)
        {
            const size_t end = std::min(start + divisor, ranks);
            bits += quotient * (m_prefixCounts[end] - m_prefixCounts[start]);
        }
    }
    return golomb::kHeaderSize + m_table.size() + (bits + 7) / 8;
}

} // namespace golomb::detail
