#include "encoder/golomb_encoder.h"

#include "io/block_input.h"

#include <cstring>

namespace
{
// A code word as bits to append: `length` bits, right-aligned in `bits`.
struct CodeWord
{
    wxUint64 bits;
    int length; // 0 for a byte the table does not hold
};

// Code words of at most this many bits go out in one step.
const int kShortCode = 32;

// Packs code words most significant bit first. Between calls fewer than 32
// bits are pending, so appending up to 32 more never overflows 64 bits.
class BitPacker
{
public:
    explicit BitPacker(wxUint8* out) : m_out(out), m_bits(0), m_count(0) {}

    void Put(wxUint64 bits, int count)
    {
        m_bits = m_bits << count | bits;
        m_count += count;
        if (m_count >= 32)
        {
            m_count -= 32;
            const wxUint32 word = wxUint32(m_bits >> m_count);
            m_out[0] = wxUint8(word >> 24);
            m_out[1] = wxUint8(word >> 16);
            m_out[2] = wxUint8(word >> 8);
            m_out[3] = wxUint8(word);
            m_out += 4;
        }
    }

    // A code word longer than kShortCode: the leading ones of its quotient go
    // out in pieces until the rest fits in one step.
    void PutLong(const CodeWord& code)
    {
        int length = code.length;
        while (length > kShortCode)
        {
            const int ones = length - kShortCode < 32 ? length - kShortCode : 32;
            Put((wxUint64(1) << ones) - 1, ones);
            length -= ones;
        }
        Put(code.bits & ((wxUint64(1) << length) - 1), length);
    }

    // Pads the pending bits with zero-bits to whole bytes and writes them.
    void Finish()
    {
        while (m_count > 0)
        {
            const int take = m_count >= 8 ? 8 : m_count;
            *m_out++ = wxUint8((m_bits >> (m_count - take)) << (8 - take));
            m_count -= take;
        }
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
    : m_input(input), m_output(output)
{
}

CodecStatus GolombEncoder::Encode()
{
    ByteCounts counts;
    const CodecStatus counted = CountBytes(counts);
    if (counted != CodecStatus::Complete)
        return counted;
    const EncodingPlan plan(counts);
    if (m_input->SeekI(0) == wxInvalidOffset)
        return CodecStatus::ReadError;
    if (!WriteHeader(plan))
        return CodecStatus::WriteError;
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
    }
    return input.Failed() ? CodecStatus::ReadError : CodecStatus::Complete;
}

bool GolombEncoder::WriteHeader(const EncodingPlan& plan)
{
    const wxUint32 count = wxUint32(plan.GetSymbolCount());
    const std::vector<wxUint8>& table = plan.GetTable();
    m_output.Put(wxUint8(plan.GetDivisor()));
    m_output.Put(wxUint8(table.size() - 1));
    for (int shift = 0; shift < 32; shift += 8)
        m_output.Put(wxUint8(count >> shift));
    for (wxUint8 byte : table)
        m_output.Put(byte);
    return !m_output.Failed();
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
        // PutLong writes the ones above them itself.
        const int length = int(quotient) + 1 + width;
        const wxUint64 ones = quotient >= 63 ? ~wxUint64(0) : (wxUint64(1) << quotient) - 1;
        codes[byte].bits = ones << (width + 1) | remainder;
        codes[byte].length = plan.Contains(wxUint8(byte)) ? length : 0;
    }

    // The longest code word (257 bits) fits in this margin.
    const size_t kMargin = 64;
    BlockInput input(m_input);
    BitPacker packer(m_output.Position());
    const wxUint8* limit = packer.Position() + m_output.Room() - kMargin;
    wxUint64 seen = 0;
    while (input.Fill())
    {
        const wxUint8* p = input.Begin();
        const wxUint8* end = input.End();
        seen += wxUint64(end - p);
        for (; p != end; ++p)
        {
            if (packer.Position() >= limit)
            {
                m_output.SetPosition(packer.Position());
                if (!m_output.Flush())
                    return CodecStatus::WriteError;
                packer.SetPosition(m_output.Position());
                limit = packer.Position() + m_output.Room() - kMargin;
            }
            const CodeWord& code = codes[*p];
            if (code.length > 0 && code.length <= kShortCode)
                packer.Put(code.bits, code.length);
            else if (code.length > 0)
                packer.PutLong(code);
            else
                return CodecStatus::ReadError; // the input changed since it was counted
        }
        input.ConsumeTo(end);
    }
    if (input.Failed() || seen != plan.GetSymbolCount())
        return CodecStatus::ReadError;
    packer.Finish();
    m_output.SetPosition(packer.Position());
    return m_output.Flush() ? CodecStatus::Complete : CodecStatus::WriteError;
}
