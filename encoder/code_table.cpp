#include "encoder/code_table.h"

#include "decoder/golomb_format.h"

#include <cstring>

namespace
{
// Code words of at most this many bits go out in one step.
const int kShortCode = 56;
// The length given to a byte the table does not hold: too long for any fast
// path, so only the careful path meets it.
const int kAbsent = 0x10000;
// The length of a pair of code words the fast path does not take: longer
// than kShortCode, like no pair it takes.
const wxUint64 kLongPair = 0xFF;
const wxUint64 kLengthBits = 0xFF;

// The pair at `p` as an index into the pair table.
inline unsigned PairAt(const wxUint8* p)
{
    wxUint16 pair;
    std::memcpy(&pair, p, sizeof pair);
    return wxUINT16_SWAP_ON_BE(pair);
}
} // namespace

CodeTable::CodeTable(const EncodingPlan& plan)
{
    const wxUint32 divisor = plan.GetDivisor();
    const int width = RemainderBits(divisor);
    int longest = 1;
    for (int byte = 0; byte < 256; ++byte)
    {
        const wxUint32 index = plan.IndexOf(wxUint8(byte));
        const wxUint32 quotient = divisor == 0 ? 0 : index / divisor;
        const wxUint32 remainder = index - quotient * divisor;
        // q ones, a zero, then the remainder. Only the low 64 bits are kept:
        // PutAny writes the ones above them itself.
        const int length = int(quotient) + 1 + width;
        const wxUint64 ones = quotient >= 63 ? ~wxUint64(0) : (wxUint64(1) << quotient) - 1;
        m_codes[byte].bits = ones << (width + 1) | remainder;
        m_codes[byte].length = plan.Contains(wxUint8(byte)) ? length : kAbsent;
        if (plan.Contains(wxUint8(byte)) && length > longest)
            longest = length;
    }
    m_longest = longest;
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
                    ? (a.bits << b.length | b.bits) << (64 - length) | wxUint64(length)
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
        packer.Add((wxUint64(1) << ones) - 1, ones);
        packer.Flush();
        length -= ones;
    }
    packer.Add(code.bits & ((wxUint64(1) << length) - 1), length);
    packer.Flush();
    return true;
}

bool CodeTable::Encode(const wxUint8*& p, const wxUint8* end, BitPacker& packer, size_t room,
                       ByteTally& tally) const
{
    // n symbols complete at most (n * longest + 7) / 8 bytes, and a Flush
    // stores a whole word past them.
    const size_t fitting = room < 16 ? 0 : (room - 16) * 8 / size_t(m_longest);
    const wxUint8* const stop = size_t(end - p) < fitting ? end : p + fitting;
    const CodeWord* const codes = m_codes;
    const wxUint64* const pairs = m_pairs.data();
    // The fast loop works on local copies: stores through the packer's
    // output pointer could alias anything in memory and would keep them out
    // of registers. Six bytes go out at a time, three pairs joined into one
    // value and one store when together they fit one step, else one pair
    // per step; a long pair sends the six down the careful path, on `packer`
    // itself.
    BitPacker out = packer;
    const wxUint8* in = p;
    // Counting here costs less than a pass of its own: the increments do not
    // wait on the packer's chain of shifts, which bounds this loop.
    wxUint32(*const lanes)[256] = tally.lanes;
    while (stop - in >= 6)
    {
        for (; stop - in >= 6; in += 6)
        {
            const wxUint64 a = pairs[PairAt(in)];
            const wxUint64 b = pairs[PairAt(in + 2)];
            const wxUint64 c = pairs[PairAt(in + 4)];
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
    for (; p != stop; ++p)
    {
        if (!PutAny(codes[*p], packer))
            return false;
        ++lanes[0][*p];
    }
    return true;
}
