#include "encoder/encoding_plan.h"

#include "format/header_bytes.h"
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
// The bytes by symbol index, and the prefix sums of their counts.
struct Ranking
{
    uint8_t bytes[256];
    size_t size;
    uint64_t prefix[257];

    void Sum(const ByteCounts& counts)
    {
        prefix[0] = 0;
        for (size_t i = 0; i < size; ++i)
            prefix[i + 1] = prefix[i] + counts[bytes[i]];
    }
};

uint64_t SizeWith(const Ranking& ranking, size_t tableSize, uint32_t divisor)
{
    const uint64_t* const prefix = ranking.prefix;
    const size_t ranks = ranking.size;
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
Choice Best(const Ranking& ranking, size_t tableSize)
{
    Choice best = {SizeWith(ranking, tableSize, 0), 0};
    for (uint32_t divisor = 1; divisor <= golomb::kMaxDivisor; ++divisor)
    {
        const uint64_t size = SizeWith(ranking, tableSize, divisor);
        if (best.size == 0 || size < best.size)
            best = {size, divisor};
    }
    return best;
}

} // namespace

EncodingPlan::EncodingPlan(const ByteCounts& counts) : m_symbolCount(0), m_fileSize(0), m_divisor(0)
{
    m_table.reserve(256);
    Replan(counts);
}

void EncodingPlan::Replan(const ByteCounts& counts)
{
    m_symbolCount = 0;
    // The bytes by symbol index: the table, then 0x00 where it is left out.
    Ranking ranking;
    ranking.size = 0;
    for (int byte = 0; byte < 256; ++byte)
    {
        m_present[byte] = counts[byte] > 0;
        m_index[byte] = 0;
        if (m_present[byte])
            ranking.bytes[ranking.size++] = uint8_t(byte);
        m_symbolCount += counts[byte];
    }
    // The table holds at least one entry, so an empty input still makes a
    // well-formed file.
    if (ranking.size == 0)
        ranking.bytes[ranking.size++] = 0;
    // Ties by smaller byte value, written out: std::stable_sort would take
    // a buffer from the heap.
    std::sort(ranking.bytes, ranking.bytes + ranking.size,
              [&counts](uint8_t a, uint8_t b)
              { return counts[a] != counts[b] ? counts[a] > counts[b] : a < b; });
    ranking.Sum(counts);
    size_t tableSize = ranking.size;
    Choice best = Best(ranking, tableSize);
    // Without 0x00 the table must still hold an entry of its own. Where
    // 0x00 already ranks last, leaving it out saves its byte and changes no
    // code word.
    if (m_present[0] && ranking.size > 1)
    {
        if (ranking.bytes[ranking.size - 1] == 0)
        {
            --tableSize;
            --best.size;
        }
        else
        {
            Ranking zeroLast = ranking;
            uint8_t* const last = zeroLast.bytes + zeroLast.size;
            std::rotate(std::find(zeroLast.bytes, last, uint8_t(0)),
                        std::find(zeroLast.bytes, last, uint8_t(0)) + 1, last);
            zeroLast.Sum(counts);
            const Choice without = Best(zeroLast, zeroLast.size - 1);
            if (without.size < best.size)
            {
                best = without;
                tableSize = zeroLast.size - 1;
                ranking = zeroLast;
            }
        }
    }
    m_divisor = best.divisor;
    m_fileSize = best.size;
    m_table.assign(ranking.bytes, ranking.bytes + tableSize);
    for (size_t i = 0; i < ranking.size; ++i)
        m_index[ranking.bytes[i]] = uint32_t(i);
}

size_t EncodingPlan::PutHeader(uint8_t* into) const
{
    return detail::PutHeader(uint8_t(m_divisor), m_table.data(), m_table.size(),
                             uint32_t(m_symbolCount), into);
}

} // namespace golomb::detail
