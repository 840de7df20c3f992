#include "encoder/golomb_encoder.h"

#include "io/block_input.h"

#include <cstring>

namespace
{
// A code word as bits to append: `length` bits, right-aligned in `bits`.
struct CodeWord
{
    wxUint64 bits;
    int length;
};

// Code words of at most this many bits go out in one step.
const int kShortCode = 56;
// The length given to a byte the table does not hold: too long for any fast
// path, so only the careful path meets it.
const int kAbsent = 0x10000;

// Packs code words most significant bit first. Pending bits sit at the top
// of a 64-bit word; fewer than 8 are pending after each Flush, so up to 56
// bits can be added before the next. Flush stores the whole word and
// advances by the bytes completed, so there is no branch on the bit count.
class BitPacker
{
public:
    explicit BitPacker(wxUint8* out) : m_out(out), m_bits(0), m_count(0) {}

    void Add(wxUint64 bits, int count)
    {
        m_bits |= bits << (64 - m_count - count);
        m_count += count;
    }

    void Flush()
    {
        const wxUint64 word = wxUINT64_SWAP_ON_LE(m_bits);
        std::memcpy(m_out, &word, sizeof word);
        m_out += m_count >> 3;
        m_bits <<= m_count & ~7;
        m_count &= 7;
    }

    // Any code word; false for a byte the table does not hold. A code word
    // longer than kShortCode has the leading ones of its quotient go out in
    // pieces until the rest fits in one step.
    bool PutAny(const CodeWord& code)
    {
        if (code.length == kAbsent)
            return false;
        int length = code.length;
        while (length > kShortCode)
        {
            const int ones = length - kShortCode < kShortCode ? length - kShortCode : kShortCode;
            Add((wxUint64(1) << ones) - 1, ones);
            Flush();
            length -= ones;
        }
        Add(code.bits & ((wxUint64(1) << length) - 1), length);
        Flush();
        return true;
    }

    // Pads the pending bits with zero-bits to a whole byte and writes it.
    void Finish()
    {
        if (m_count > 0)
            *m_out++ = wxUint8(m_bits >> 56);
        m_bits = 0;
        m_count = 0;
    }

    wxUint8* Position() const { return m_out; }
    void SetPosition(wxUint8* out) { m_out = out; }

private:
    wxUint8* m_out;
    wxUint64 m_bits;
    int m_count;
};
} // namespace

GolombEncoder::GolombEncoder(wxInputStream* input, wxOutputStream* output)
    : m_input(input), m_output(output), m_progress(), m_work(0), m_done(0)
{
}

CodecStatus GolombEncoder::Encode()
{
    const wxFileOffset length = m_input->GetLength();
    m_work = length == wxInvalidOffset ? 0 : 2 * wxUint64(length);
    ByteCounts counts;
    const CodecStatus counted = CountBytes(counts);
    if (counted != CodecStatus::Complete)
        return counted;
    const EncodingPlan plan(counts);
    if (m_input->SeekI(0) == wxInvalidOffset)
        return CodecStatus::ReadError;
    WriteHeader(plan);
    return EncodeSymbols(plan);
}

CodecStatus GolombEncoder::CountBytes(ByteCounts& counts)
{
    // Four interleaved tables, so that runs of one byte value do not stall on
    // a single counter.
    std::memset(counts, 0, sizeof(ByteCounts));
    BlockInput input(m_input);
    while (input.Fill())
    {
        wxUint32 lanes[4][256] = {};
        const wxUint8* p = input.Begin();
        const wxUint8* end = input.End();
        m_done += wxUint64(end - p);
        for (; end - p >= 4; p += 4)
        {
            ++lanes[0][p[0]];
            ++lanes[1][p[1]];
            ++lanes[2][p[2]];
            ++lanes[3][p[3]];
        }
        for (; p != end; ++p)
            ++lanes[0][*p];
        input.ConsumeTo(end);
        wxUint64 total = 0;
        for (int byte = 0; byte < 256; ++byte)
        {
            counts[byte] +=
                wxUint64(lanes[0][byte]) + lanes[1][byte] + lanes[2][byte] + lanes[3][byte];
            total += counts[byte];
        }
        if (total > 0xFFFFFFFFu)
            return CodecStatus::TooLarge;
        m_progress.Update(m_done, m_work, 0);
    }
    return input.Failed() ? CodecStatus::ReadError : CodecStatus::Complete;
}

void GolombEncoder::WriteHeader(const EncodingPlan& plan)
{
    const wxUint32 count = wxUint32(plan.GetSymbolCount());
    const std::vector<wxUint8>& table = plan.GetTable();
    m_output.Put(wxUint8(plan.GetDivisor()));
    m_output.Put(wxUint8(table.size() - 1));
    for (int shift = 0; shift < 32; shift += 8)
        m_output.Put(wxUint8(count >> shift));
    for (wxUint8 byte : table)
        m_output.Put(byte);
}

CodecStatus GolombEncoder::EncodeSymbols(const EncodingPlan& plan)
{
    const wxUint32 divisor = plan.GetDivisor();
    const int width = RemainderBits(divisor);
    CodeWord codes[256];
    for (int byte = 0; byte < 256; ++byte)
    {
        const wxUint32 index = plan.IndexOf(wxUint8(byte));
        const wxUint32 quotient = divisor == 0 ? 0 : index / divisor;
        const wxUint32 remainder = index - quotient * divisor;
        // q ones, a zero, then the remainder. Only the low 64 bits are kept:
        // PutAny writes the ones above them itself.
        const int length = int(quotient) + 1 + width;
        const wxUint64 ones = quotient >= 63 ? ~wxUint64(0) : (wxUint64(1) << quotient) - 1;
        codes[byte].bits = ones << (width + 1) | remainder;
        codes[byte].length = plan.Contains(wxUint8(byte)) ? length : kAbsent;
    }

    // Input goes in chunks small enough that even a chunk of the longest
    // code word fits the output room, so the loop over a chunk checks nothing.
    int longest = 1;
    for (const CodeWord& code : codes)
        longest = code.length != kAbsent && code.length > longest ? code.length : longest;
    const size_t maxBytesPerSymbol = size_t(longest) / 8 + 2;
    BlockInput input(m_input);
    BitPacker packer(m_output.Position());
    wxUint64 seen = 0;
    while (input.Fill())
    {
        const wxUint8* p = input.Begin();
        const wxUint8* const end = input.End();
        seen += wxUint64(end - p);
        while (p != end)
        {
            m_output.SetPosition(packer.Position());
            if (m_output.Room() < BlockOutput::kBlockSize / 2 && !m_output.Flush())
                return CodecStatus::WriteError;
            packer.SetPosition(m_output.Position());
            const size_t room = m_output.Room() / maxBytesPerSymbol;
            const wxUint8* const chunkEnd = size_t(end - p) < room ? end : p + room;
            // Four code words at a time, written with one store when together
            // they fit one step; a long or absent one takes the careful path.
            for (; chunkEnd - p >= 4; p += 4)
            {
                const CodeWord& a = codes[p[0]];
                const CodeWord& b = codes[p[1]];
                const CodeWord& c = codes[p[2]];
                const CodeWord& d = codes[p[3]];
                if (a.length + b.length + c.length + d.length <= kShortCode)
                {
                    packer.Add(a.bits, a.length);
                    packer.Add(b.bits, b.length);
                    packer.Add(c.bits, c.length);
                    packer.Add(d.bits, d.length);
                    packer.Flush();
                }
                else if (!packer.PutAny(a) || !packer.PutAny(b) || !packer.PutAny(c) ||
                         !packer.PutAny(d))
                    return CodecStatus::ReadError; // the input changed since it was counted
            }
            for (; p != chunkEnd; ++p)
            {
                if (!packer.PutAny(codes[*p]))
                    return CodecStatus::ReadError;
            }
        }
        input.ConsumeTo(end);
        m_progress.Update(m_done + seen, m_work, m_output.Written());
    }
    if (input.Failed() || seen != plan.GetSymbolCount())
        return CodecStatus::ReadError;
    packer.Finish();
    m_output.SetPosition(packer.Position());
    return m_output.Finish() ? CodecStatus::Complete : CodecStatus::WriteError;
}
