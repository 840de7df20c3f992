#include "encoder/golomb_encoder.h"

#include "io/block_input.h"
#include "io/shared_blocks.h"

#include <algorithm>
#include <cstring>

namespace
{
// The most symbols the header can count.
const wxUint64 kMaxSymbols = 0xFFFFFFFFu;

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
    while (const size_t got = blocks.Next(block, BlockInput::kBlockSize))
    {
        Tally(block, block + got, counts);
        progress.Update(blocks.Total(), work, 0);
    }
}
} // namespace

GolombEncoder::GolombEncoder(wxInputStream* input, wxOutputStream* output)
    : m_input(input), m_output(output), m_progress(), m_work(0), m_done(0),
      m_helperOutput(BlockOutput::kBlockSize + BlockOutput::kSlack)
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
    std::memset(counts, 0, sizeof(ByteCounts));
    SharedBlocks blocks(m_input, kMaxSymbols);
    // Counting needs no order, so where a second core is free the helper
    // reads and counts blocks of its own, into the buffer it codes into
    // later; a file of one block never starts it.
    ByteCounts helped = {};
    const bool helping =
        HelperThread::Worthwhile() && (m_work == 0 || m_work > 2 * BlockInput::kBlockSize);
    if (helping)
        m_helper.Post([this, &blocks, &helped]()
                      { CountBlocks(blocks, m_helperOutput.data(), helped, ProgressReport(), 0); });
    ByteBuffer block(BlockInput::kBlockSize);
    CountBlocks(blocks, block.data(), counts, m_progress, m_work);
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
    const CodeTable codes(plan);
    BlockInput input(m_input);
    WorkShare share;
    BitPacker packer(m_output.Position());
    wxUint64 seen = 0;
    while (input.Fill())
    {
        const wxUint8* p = input.Begin();
        const wxUint8* const end = input.End();
        seen += wxUint64(end - p);
        // The helper codes as much of its share as its buffer surely holds,
        // starting at the bit where the first part will end, which it works
        // out from the code lengths; its bytes are appended once the first
        // part is coded, and the rest of the block follows from where it
        // stopped, so a byte it could not code is met again there.
        const wxUint8* const begin = p;
        const wxUint8* const middle = share.HelperFrom(p, end);
        const wxUint8* helpedTo = middle;
        BitPacker helped(m_helperOutput.data());
        if (middle != end)
        {
            const int startBit = packer.PendingBits();
            m_helper.Post(
                [&codes, begin, middle, startBit, &helpedTo, end, &helped]()
                {
                    helped.StartAt(int((wxUint64(startBit) + codes.CountBits(begin, middle)) % 8));
                    codes.Encode(helpedTo, end, helped, BlockOutput::kBlockSize);
                });
        }
        CodecStatus status = EncodeStretch(codes, p, middle, packer);
        if (middle != end)
        {
            share.Balance(m_helper);
            m_helper.Wait();
            if (status == CodecStatus::Complete && !AppendPacked(packer, helped))
                status = CodecStatus::WriteError;
            p = helpedTo;
            if (status == CodecStatus::Complete)
                status = EncodeStretch(codes, p, end, packer);
        }
        if (status != CodecStatus::Complete)
            return status;
        input.ConsumeTo(end);
        m_progress.Update(m_done + seen, m_work, m_output.Written());
    }
    if (input.Failed() || seen != plan.GetSymbolCount())
        return CodecStatus::ReadError;
    packer.Finish();
    m_output.SetPosition(packer.Position());
    return m_output.Finish() ? CodecStatus::Complete : CodecStatus::WriteError;
}

// Hands the output on once less than half a block of room is left, and
// points the packer at what is left; false when a write failed.
bool GolombEncoder::MakeRoom(BitPacker& packer)
{
    m_output.SetPosition(packer.Position());
    if (m_output.Room() < BlockOutput::kBlockSize / 2 && !m_output.Flush())
        return false;
    packer.SetPosition(m_output.Position());
    return true;
}

// Codes [p, end) into the output, handing it on as it fills.
CodecStatus GolombEncoder::EncodeStretch(const CodeTable& codes, const wxUint8*& p,
                                         const wxUint8* end, BitPacker& packer)
{
    while (p != end)
    {
        if (!MakeRoom(packer))
            return CodecStatus::WriteError;
        // A byte not in the table means the input changed since it was
        // counted.
        if (!codes.Encode(p, end, packer, m_output.Room()))
            return CodecStatus::ReadError;
    }
    return CodecStatus::Complete;
}

// Appends the helper's bits, `other`, which packed into m_helperOutput from
// the bit where `packer` stands now.
bool GolombEncoder::AppendPacked(BitPacker& packer, const BitPacker& other)
{
    const wxUint8* p = m_helperOutput.data();
    while (p != other.Position())
    {
        if (!MakeRoom(packer))
            return false;
        const size_t part = std::min(size_t(other.Position() - p), m_output.Room() - 8);
        packer.AppendAligned(p, part);
        p += part;
    }
    packer.AppendPending(other);
    return true;
}
