#include "encoder/golomb_encoder.h"

#include <cstring>

namespace
{
// The most symbols the header can count.
const wxUint64 kMaxSymbols = 0xFFFFFFFFu;
// Input is read and coded in blocks of this size. The code buffer holds a
// block's code words at up to 10 bits a byte, which covers random bytes, so
// almost every block is coded before it waits for its turn.
const size_t kBlockSize = 1024 * 1024;
const size_t kCodeBufferSize = kBlockSize / 4 * 5 + 16;

// Adds how often each byte value occurs in [p, end) to `counts`. Four
// interleaved tables, so that runs of one byte value do not stall on a
// single counter.
void Tally(const wxUint8* p, const wxUint8* end, ByteCounts& counts)
{
    wxUint32 lanes[4][256] = {};
    for (; end - p >= 4; p += 4)
    {
        ++lanes[0][p[0]];
        ++lanes[1][p[1]];
        ++lanes[2][p[2]];
        ++lanes[3][p[3]];
    }
    for (; p != end; ++p)
        ++lanes[0][*p];
    for (int byte = 0; byte < 256; ++byte)
        counts[byte] += wxUint64(lanes[0][byte]) + lanes[1][byte] + lanes[2][byte] + lanes[3][byte];
}

// Counts the blocks `blocks` hands out, read into `block`, until none are
// left, reporting progress after each.
void CountBlocks(SharedBlocks& blocks, wxUint8* block, ByteCounts& counts,
                 const ProgressReport& progress, wxUint64 work)
{
    wxUint64 number;
    while (const size_t got = blocks.Next(block, kBlockSize, number))
    {
        Tally(block, block + got, counts);
        progress.Update(blocks.Total(), work, 0);
    }
}
} // namespace

GolombEncoder::Buffers::Buffers() : block(kBlockSize), code(kCodeBufferSize) {}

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
    if (!WriteHeader(plan))
        return CodecStatus::WriteError;
    return EncodeSymbols(plan);
}

// Whether a helper takes part: a file of one block never starts it.
bool GolombEncoder::Helping() const
{
    return HelperThread::Worthwhile() && (m_work == 0 || m_work > 2 * kBlockSize);
}

CodecStatus GolombEncoder::CountBytes(ByteCounts& counts)
{
    std::memset(counts, 0, sizeof(ByteCounts));
    SharedBlocks blocks(m_input, kMaxSymbols);
    ByteCounts helped = {};
    const bool helping = Helping();
    if (helping)
        m_helper.Post(
            [this, &blocks, &helped]()
            { CountBlocks(blocks, m_helpers.block.data(), helped, ProgressReport(), 0); });
    CountBlocks(blocks, m_own.block.data(), counts, m_progress, m_work);
    if (helping)
    {
        m_helper.Wait();
        for (int byte = 0; byte < 256; ++byte)
            counts[byte] += helped[byte];
    }
    m_done = blocks.Total();
    if (blocks.Failed())
        return CodecStatus::ReadError;
    return m_done > kMaxSymbols ? CodecStatus::TooLarge : CodecStatus::Complete;
}

bool GolombEncoder::WriteHeader(const EncodingPlan& plan)
{
    const wxUint32 count = wxUint32(plan.GetSymbolCount());
    const std::vector<wxUint8>& table = plan.GetTable();
    std::vector<wxUint8> header;
    header.push_back(wxUint8(plan.GetDivisor()));
    header.push_back(wxUint8(table.size() - 1));
    for (int shift = 0; shift < 32; shift += 8)
        header.push_back(wxUint8(count >> shift));
    header.insert(header.end(), table.begin(), table.end());
    return m_output.Append(header.data(), 8 * wxUint64(header.size()));
}

CodecStatus GolombEncoder::EncodeSymbols(const EncodingPlan& plan)
{
    const CodeTable codes(plan);
    // The limit stops reading an input that grew after it was counted.
    SharedBlocks blocks(m_input, plan.GetSymbolCount());
    const bool helping = Helping();
    if (helping)
        m_helper.Post([this, &codes, &blocks]()
                      { EncodeBlocks(codes, blocks, m_helpers, ProgressReport()); });
    EncodeBlocks(codes, blocks, m_own, m_progress);
    if (helping)
        m_helper.Wait();
    const CodecStatus status = m_output.Status();
    if (status != CodecStatus::Complete)
        return status;
    if (blocks.Failed() || blocks.Total() != plan.GetSymbolCount())
        return CodecStatus::ReadError;
    return m_output.Finish() ? CodecStatus::Complete : CodecStatus::WriteError;
}

// Reads, codes and joins blocks until none are left or the work stops. Each
// thread works on whole blocks of its own; only joining them keeps order.
void GolombEncoder::EncodeBlocks(const CodeTable& codes, SharedBlocks& blocks, Buffers& buffers,
                                 const ProgressReport& progress)
{
    wxUint64 number;
    while (const size_t got = blocks.Next(buffers.block.data(), kBlockSize, number))
    {
        const wxUint8* const block = buffers.block.data();
        if (!EncodeBlock(codes, block, block + got, buffers.code, number))
            return;
        progress.Update(m_done + blocks.Total(), m_work, m_output.Written());
    }
}

// Codes [p, end) into `code` and joins it in its turn; false once the work
// has stopped. Code words that outgrow the buffer go on being coded and
// joined a bufferful at a time in turn.
bool GolombEncoder::EncodeBlock(const CodeTable& codes, const wxUint8* p, const wxUint8* end,
                                ByteBuffer& code, wxUint64 number)
{
    bool inTurn = false;
    do
    {
        BitPacker packer(code.data());
        // Encode codes only as much as the room holds even if every code
        // word were the longest, so it runs again on what is left.
        const wxUint8* before;
        do
        {
            before = p;
            const size_t room = code.size() - size_t(packer.Position() - code.data());
            if (!codes.Encode(p, end, packer, room))
            {
                // A byte that was not counted: the input changed.
                m_output.Stop(CodecStatus::ReadError);
                return false;
            }
        } while (p != end && p != before);
        const wxUint64 bits = 8 * wxUint64(packer.Position() - code.data()) + packer.PendingBits();
        packer.Finish();
        if (!inTurn && !m_output.WaitTurn(number))
            return false;
        inTurn = true;
        if (!m_output.Append(code.data(), bits))
        {
            m_output.Stop(CodecStatus::WriteError);
            return false;
        }
    } while (p != end);
    m_output.PassTurn();
    return true;
}
