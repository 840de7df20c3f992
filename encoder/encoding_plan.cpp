#include "encoder/encoding_plan.h"

#include "golomb/format.h"

#include <algorithm>

namespace golomb::detail
{

namespace
{
// The exact size of a file whose symbols take the indexes of `ranking`
// (with `prefix`, its prefix sums of counts), whose table holds the first
// `tableSize` of them, coded with `divisor`; 0 when that divisor cannot code
// them (divisor 0 codes index 0 only).
//
// Every code word takes its zero-bit and the remainder's width; the ones of
// the quotients add up group by group: the ranks from q * M on take q ones
// each. Prefix sums give a group's count in one step, so a divisor costs
// N / M steps and all 255 of them about 6 N, not 255 N.
uint64_t SizeWith(const std::vector<uint64_t>& prefix, size_t tableSize, uint32_t divisor)
{
    const size_t ranks = prefix.size() - 1;
    if (divisor == 0 && ranks > 1)
        return 0;
    const uint64_t width = uint64_t(golomb::RemainderBits(divisor));
    uint64_t bits = prefix[ranks] * (1 + width);
    if (divisor != 0)
    {
        for (size_t start = divisor, quotient = 1; start < ranks; start += divisor, ++quotient)
        {
            const size_t end = std::min(start + divisor, ranks);
            bits += quotient * (prefix[end] - prefix[start]);
        }
    }
    return golomb::kHeaderSize + tableSize + (bits + 7) / 8;
}

struct Choice
{
    uint64_t size;
    uint32_t divisor;
};

// The divisor that makes the smallest file, the first of equals.
Choice Best(const std::vector<uint64_t>& prefix, size_t tableSize)
{
    Choice best = {SizeWith(prefix, tableSize, 0), 0};
    for (uint32_t divisor = 1; divisor <= golomb::kMaxDivisor; ++divisor)
    {
        const uint64_t size = SizeWith(prefix, tableSize, divisor);
        if (best.size == 0 || size < best.size)
            best = {size, divisor};
    }
    return best;
}

std::vector<uint64_t> PrefixCounts(const ByteCounts& counts, const std::vector<uint8_t>& ranking)
{
    std::vector<uint64_t> prefix(1, 0);
    for (const uint8_t byte : ranking)
        prefix.push_back(prefix.back() + counts[byte]);
    return prefix;
}
} // namespace

EncodingPlan::EncodingPlan(const ByteCounts& counts) : m_symbolCount(0), m_divisor(0)
{
    // The bytes by symbol index: the table, then 0x00 where it is left out.
    std::vector<uint8_t> ranking;
    for (int byte = 0; byte < 256; ++byte)
    {
        m_present[byte] = counts[byte] > 0;
        m_index[byte] = 0;
        if (m_present[byte])
            ranking.push_back(uint8_t(byte));
        m_symbolCount += counts[byte];
    }
    // The table holds at least one entry, so an empty input still makes a
    // well-formed file.
    if (ranking.empty())
        ranking.push_back(0);
    std::stable_sort(ranking.begin(), ranking.end(),
                     [&counts](uint8_t a, uint8_t b) { return counts[a] > counts[b]; });
    size_t tableSize = ranking.size();
    Choice best = Best(PrefixCounts(counts, ranking), tableSize);
    // Without 0x00 the table must still hold an entry of its own. Where
    // 0x00 already ranks last, leaving it out saves its byte and changes no
    // code word.
    if (m_present[0] && ranking.size() > 1)
    {
        if (ranking.back() == 0)
        {
            --tableSize;
            --best.size;
        }
        else
        {
            std::vector<uint8_t> zeroLast(ranking);
            zeroLast.erase(std::find(zeroLast.begin(), zeroLast.end(), uint8_t(0)));
            zeroLast.push_back(0);
            const Choice without = Best(PrefixCounts(counts, zeroLast), zeroLast.size() - 1);
            if (without.size < best.size)
            {
                best = without;
                tableSize = zeroLast.size() - 1;
                ranking.swap(zeroLast);
            }
        }
    }
    m_divisor = best.divisor;
    m_table.assign(ranking.begin(), ranking.begin() + long(tableSize));
    for (size_t i = 0; i < ranking.size(); ++i)
        m_index[ranking[i]] = uint32_t(i);
}

} // namespace golomb::detail
