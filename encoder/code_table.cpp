#include "encoder/code_table.h"

#include "decoder/golomb_format.h"

namespace
{
// Code words of at most this many bits go out in one step.
const int kShortCode = 56;
// The length given to a byte the table does not hold: too long for any fast
// path, so only the careful path meets it.
const int kAbsent = 0x10000;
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

bool CodeTable::Encode(const wxUint8*& p, const wxUint8* end, BitPacker& packer, size_t room) const
{
    // n symbols complete at most (n * longest + 7) / 8 bytes, and a Flush
    // stores a whole word past them.
    const size_t fitting = room < 16 ? 0 : (room - 16) * 8 / size_t(m_longest);
    const wxUint8* const stop = size_t(end - p) < fitting ? end : p + fitting;
    const CodeWord* const codes = m_codes;
    // The fast loop works on local copies: stores through the packer's
    // output pointer could alias anything in memory and would keep them out
    // of registers. Four code words go out at a time, with one store when
    // together they fit one step; otherwise the four take the careful path,
    // on `packer` itself.
    BitPacker out = packer;
    const wxUint8* in = p;
    while (stop - in >= 4)
    {
        for (; stop - in >= 4; in += 4)
        {
            const CodeWord& a = codes[in[0]];
            const CodeWord& b = codes[in[1]];
            const CodeWord& c = codes[in[2]];
            const CodeWord& d = codes[in[3]];
            if (a.length + b.length + c.length + d.length > kShortCode)
                break;
            out.Add(a.bits, a.length);
            out.Add(b.bits, b.length);
            out.Add(c.bits, c.length);
            out.Add(d.bits, d.length);
            out.Flush();
        }
        packer = out;
        p = in;
        if (stop - in < 4)
            break;
        for (int i = 0; i < 4; ++i, ++p)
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
    }
    return true;
}
