#include "encoder/code_table.h"
#include "format/byte_order.h"
#include "format/populate_pages.h"

#include "golomb/format.h"

#include <cstring>

namespace golomb::detail
{

namespace
{
// Code words of at most this many bits go out in one step.
const int kShortCode = 56;
// The length given to a byte the table does not hold: too long for any fast
// path, so only the careful path meets it.
const int kAbsent = 0x10000;
// The length of a pair of code words the fast path does not take: longer
// than kShortCode, like no pair it takes.
const uint64_t kLongPair = 0xFF;
const uint64_t kLengthBits = 0xFF;

// Where the code words average this many bits a byte or more, the pairs in
// use outnumber the 2^12 entries (32 KiB) a first-level data cache holds, as
// on random bytes (8.5 bits), and the loop waits on second-level loads of
// the pair table (17 % of its time on random bytes). Below it the pairs
// stay in that cache and fetching ahead only adds instructions: geometric
// bytes (3.7 bits) coded 3 % slower with it, text (5.5 bits) no faster.
const uint64_t kFetchAheadBits = 6;
// How far ahead the pairs are fetched: eight steps of the fast loop, about
// 80 cycles, cover a second-level load; four steps did as well on random
// bytes and cost text 2 %.
const ptrdiff_t kFetchAhead = 48;

// The pair at `p` as an index into the pair table.
inline unsigned PairAt(const uint8_t* p)
{
    return LoadLittleEndian16(p);
}
} // namespace

CodeTable::CodeTable(const EncodingPlan& plan, bool pairs)
{
    Rebuild(plan, pairs);
}

void CodeTable::Rebuild(const EncodingPlan& plan, bool pairs)
{
    const uint32_t divisor = plan.GetDivisor();
    const int width = golomb::RemainderBits(divisor);
    int longest = 1;
    for (int byte = 0; byte < 256; ++byte)
    {
        const uint32_t index = plan.IndexOf(uint8_t(byte));
        const uint32_t quotient = divisor == 0 ? 0 : index / divisor;
        const uint32_t remainder = index - quotient * divisor;
        // q ones, a zero, then the remainder. Only the low 64 bits are kept:
        // PutAny writes the ones above them itself.
        const int length = int(quotient) + 1 + width;
        const uint64_t ones = quotient >= 63 ? ~uint64_t(0) : (uint64_t(1) << quotient) - 1;
        m_codes[byte].bits = ones << (width + 1) | remainder;
        m_codes[byte].length = plan.Contains(uint8_t(byte)) ? length : kAbsent;
        if (plan.Contains(uint8_t(byte)) && length > longest)
            longest = length;
    }
    m_longest = longest;
    const uint64_t codeBytes =
        plan.GetFileSize() - golomb::kHeaderSize - uint64_t(plan.GetTable().size());
    m_fetchAhead = 8 * codeBytes >= kFetchAheadBits * plan.GetSymbolCount();
    m_pairs.clear();
    if (!pairs)
        return;
    m_pairs.reserve(256 * 256);
    PopulatePages(m_pairs.data(), m_pairs.capacity() * sizeof m_pairs[0]);
    m_pairs.resize(256 * 256);
    for (int first = 0; first < 256; ++first)
    {
        for (int second = 0; second < 256; ++second)
        {
            const CodeWord& a = m_codes[first];
            const CodeWord& b = m_codes[second];
            const int length = a.length + b.length;
            m_pairs[first | second << 8] =
                length <= kShortCode
                    ? (a.bits << b.length | b.bits) << (64 - length) | uint64_t(length)
                    : kLongPair;
        }
    }
}

// Any code word; false for a byte the table does not hold. A code word longer
// than kShortCode has the leading ones of its quotient go out in pieces until
// the rest fits in one step.
bool CodeTable::PutAny(const CodeWord& code, BitPacker& packer)
{
    if (code.length == kAbsent)
        return false;
    int length = code.length;
    while (length > kShortCode)
    {
        const int ones = length - kShortCode < kShortCode ? length - kShortCode : kShortCode;
        packer.Add((uint64_t(1) << ones) - 1, ones);
        packer.Flush();
        length -= ones;
    }
    packer.Add(code.bits & ((uint64_t(1) << length) - 1), length);
    packer.Flush();
    return true;
}

bool CodeTable::Encode(const uint8_t*& p, const uint8_t* end, BitPacker& packer, size_t room,
                       ByteTally& tally) const
{
    // n symbols complete at most (n * longest + 7) / 8 bytes, and a Flush
    // stores a whole word past them.
    const size_t fitting = room < 16 ? 0 : (room - 16) * 8 / size_t(m_longest);
    const uint8_t* const stop = size_t(end - p) < fitting ? end : p + fitting;
    const CodeWord* const codes = m_codes;
    const uint64_t* const pairs = m_pairs.data();
    // Pairs are fetched ahead while the step starts before this: the six
    // bytes they are read from then end by `stop`.
    const uint8_t* const fetchStop =
        m_fetchAhead && stop - p > kFetchAhead + 6 ? stop - (kFetchAhead + 5) : p;
    // The fast loop works on local copies: stores through the packer's
    // output pointer could alias anything in memory and would keep them out
    // of registers. Six bytes go out at a time, three pairs joined into one
    // value and one store when together they fit one step, else one pair
    // per step; a long pair sends the six down the careful path, on `packer`
    // itself.
    BitPacker out = packer;
    const uint8_t* in = p;
    // Counting here costs less than a pass of its own: the increments do not
    // wait on the packer's chain of shifts, which bounds this loop.
    uint32_t(*const lanes)[256] = tally.lanes;
    while (!m_pairs.empty() && stop - in >= 6)
    {
        for (; stop - in >= 6; in += 6)
        {
            if (in < fetchStop)
            {
                __builtin_prefetch(pairs + PairAt(in + kFetchAhead));
                __builtin_prefetch(pairs + PairAt(in + kFetchAhead + 2));
                __builtin_prefetch(pairs + PairAt(in + kFetchAhead + 4));
            }
            const uint64_t a = pairs[PairAt(in)];
            const uint64_t b = pairs[PairAt(in + 2)];
            const uint64_t c = pairs[PairAt(in + 4)];
            // Counted here, so not again on the careful path.
            ++lanes[0][in[0]];
            ++lanes[1][in[1]];
            ++lanes[2][in[2]];
            ++lanes[3][in[3]];
            ++lanes[0][in[4]];
            ++lanes[1][in[5]];
            const int lengthA = int(a & 0xFF);
            const int lengthB = int(b & 0xFF);
            const int lengthC = int(c & 0xFF);
            const int length = lengthA + lengthB + lengthC;
            if (length <= kShortCode)
            {
                // The lengths shifted down with b and c stay in the low
                // byte, below the 56 code bits.
                out.AddTop((a | b >> lengthA | c >> (lengthA + lengthB)) & ~kLengthBits, length);
                out.Flush();
                continue;
            }
            if (lengthA > kShortCode || lengthB > kShortCode || lengthC > kShortCode)
                break;
            out.AddTop(a & ~kLengthBits, lengthA);
            out.Flush();
            out.AddTop(b & ~kLengthBits, lengthB);
            out.Flush();
            out.AddTop(c & ~kLengthBits, lengthC);
            out.Flush();
        }
        packer = out;
        p = in;
        if (stop - in < 6)
            break;
        for (int i = 0; i < 6; ++i, ++p)
        {
            if (!PutAny(codes[*p], packer))
                return false;
        }
        out = packer;
        in = p;
    }
    // Without the pair table, three code words go out a step, joined into
    // one value when together they fit: their joining does not wait on the
    // packer, so the chain of shifts is one step for three bytes.
    while (m_pairs.empty() && stop - in >= 3)
    {
        const CodeWord& a = codes[in[0]];
        const CodeWord& b = codes[in[1]];
        const CodeWord& c = codes[in[2]];
        ++lanes[0][in[0]];
        ++lanes[1][in[1]];
        ++lanes[2][in[2]];
        const int length = a.length + b.length + c.length;
        if (length <= kShortCode)
        {
            // Each is at most kShortCode bits here, so its bits are all it has.
            out.Add(a.bits << (b.length + c.length) | b.bits << c.length | c.bits, length);
            out.Flush();
            in += 3;
            continue;
        }
        packer = out;
        for (p = in; p != in + 3; ++p)
        {
            if (!PutAny(codes[*p], packer))
                return false;
        }
        out = packer;
        in = p;
    }
    packer = out;
    for (p = in; p != stop; ++p)
    {
        if (!PutAny(codes[*p], packer))
            return false;
        ++lanes[0][*p];
    }
    return true;
}

} // namespace golomb::detail
