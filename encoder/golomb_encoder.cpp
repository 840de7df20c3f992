#include "encoder/golomb_encoder.h"

#include <cassert>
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
// Sets for two threads: one more than the threads, so that the faster one
// can code a block while its last one waits for its turn.
const int kCodeSets = 3;

} // namespace

GolombEncoder::CodeSet::CodeSet()
    : block(kBlockSize), code(kCodeBufferSize), turn(0), next(nullptr), end(nullptr), phase(0),
      bits(0)
{
}

GolombEncoder::GolombEncoder(wxInputStream* input)
    : m_input(input), m_counts(), m_progress(), m_work(0), m_done(0), m_pool(kCodeSets)
{
}

CodecStatus GolombEncoder::Encode(wxOutputStream* output)
{
    const CodecStatus counted = Count();
    return counted == CodecStatus::Complete ? Write(output) : counted;
}

// Whether a helper takes part: a file of one block never starts it.
bool GolombEncoder::Helping() const
{
    return HelperThread::Worthwhile() && (m_work == 0 || m_work > 2 * kBlockSize);
}

CodecStatus GolombEncoder::Count()
{
    const wxFileOffset length = m_input->GetLength();
    m_work = length == wxInvalidOffset ? 0 : 2 * wxUint64(length);
    // One byte past the most the header can count tells a too large input.
    SharedBlocks blocks(m_input, kMaxSymbols + 1);
    ByteCounts helped = {};
    const bool helping = Helping();
    if (helping)
        m_helper.Post([this, &blocks, &helped]()
                      { CountBlocks(blocks, helped, ProgressReport()); });
    CountBlocks(blocks, m_counts, m_progress);
    if (helping)
    {
        m_helper.Wait();
        for (int byte = 0; byte < 256; ++byte)
            m_counts[byte] += helped[byte];
    }
    m_done = blocks.Total();
    if (blocks.Failed())
        return CodecStatus::ReadError;
    if (m_done > kMaxSymbols)
        return CodecStatus::TooLarge;
    m_plan.reset(new EncodingPlan(m_counts));
    return CodecStatus::Complete;
}

CodecStatus GolombEncoder::Write(wxOutputStream* output)
{
    assert(m_plan && "Write needs a complete Count");
    m_output.reset(new OrderedOutput(output));
    if (m_input->SeekI(0) == wxInvalidOffset)
        return CodecStatus::ReadError;
    if (!WriteHeader(*m_plan))
        return CodecStatus::WriteError;
    return EncodeSymbols(*m_plan);
}

// Counts the blocks `blocks` hands out until none are left, reporting
// progress after each.
void GolombEncoder::CountBlocks(SharedBlocks& blocks, ByteCounts& counts,
                                const ProgressReport& progress)
{
    // Nothing stops the pool before coding starts: a set is free for each
    // thread.
    CodeSet* const set = m_pool.Take();
    wxUint64 number;
    while (const size_t got = blocks.Next(set->block.data(), kBlockSize, number))
    {
        ByteTally tally;
        tally.Count(set->block.data(), set->block.data() + got);
        ByteCounts block = {};
        tally.AddTo(block);
        for (int byte = 0; byte < 256; ++byte)
            counts[byte] += block[byte];
        m_phases.Record(number, block);
        progress.Update(blocks.Total(), m_work, 0);
    }
    m_pool.Release(set);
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
    return m_output->Append(header.data(), 8 * wxUint64(header.size()));
}

CodecStatus GolombEncoder::EncodeSymbols(const EncodingPlan& plan)
{
    const CodeTable codes(plan);
    m_phases.Resolve(codes);
    // Bytes added after the first pass are not part of this run.
    SharedBlocks blocks(m_input, plan.GetSymbolCount());
    // What is coded is counted too, so that the file is known to hold what
    // the first pass counted: a byte changed into another that is in the
    // table leaves no other trace.
    std::memset(m_coded, 0, sizeof m_coded);
    const bool helping = Helping();
    if (helping)
        m_helper.Post([this, &codes, &blocks]() { EncodeBlocks(codes, blocks, ProgressReport()); });
    EncodeBlocks(codes, blocks, m_progress);
    if (helping)
        m_helper.Wait();
    const CodecStatus status = m_pool.Status();
    if (status != CodecStatus::Complete)
        return status;
    if (blocks.Failed())
        return CodecStatus::ReadError;
    for (int byte = 0; byte < 256; ++byte)
    {
        if (m_coded[byte] != m_counts[byte])
            return CodecStatus::InputChanged;
    }
    return m_output->Finish() ? CodecStatus::Complete : CodecStatus::WriteError;
}

// Reads and codes blocks, and joins every block whose turn comes, until none
// are left or the work stops. Each block is coded into its own code buffer
// at the phase the first pass gave it; only joining keeps block order.
void GolombEncoder::EncodeBlocks(const CodeTable& codes, SharedBlocks& blocks,
                                 const ProgressReport& progress)
{
    for (;;)
    {
        CodeSet* const set = m_pool.Take();
        if (!set)
            return;
        wxUint64 number;
        const size_t got = blocks.Next(set->block.data(), kBlockSize, number);
        if (got == 0)
        {
            m_pool.Release(set);
            return;
        }
        set->turn = number;
        set->next = set->block.data();
        set->end = set->next + got;
        set->tally.Clear();
        const auto join = [&](CodeSet& turn)
        {
            if (!JoinBlock(codes, turn))
                return false;
            progress.Update(m_done + blocks.Total(), m_work, m_output->Written());
            return true;
        };
        if (!CodeSome(codes, *set, m_phases.PhaseOf(number)) || !m_pool.Hand(set, join))
            return;
    }
}

// Codes from `next` on into the code buffer after `phase` placeholder bits,
// as much as it holds; false, having stopped the work, on a byte that was not
// counted: the input changed.
bool GolombEncoder::CodeSome(const CodeTable& codes, CodeSet& set, int phase)
{
    set.phase = phase;
    BitPacker packer(set.code.data(), phase);
    // Encode codes only as much as the room holds even if every code word
    // were the longest, so it runs again on what is left.
    const wxUint8* before;
    do
    {
        before = set.next;
        const size_t room = set.code.size() - size_t(packer.Position() - set.code.data());
        if (!codes.Encode(set.next, set.end, packer, room, set.tally))
        {
            m_pool.Stop(CodecStatus::InputChanged);
            return false;
        }
    } while (set.next != set.end && set.next != before);
    set.bits = 8 * wxUint64(packer.Position() - set.code.data()) + packer.PendingBits();
    packer.Finish();
    return true;
}

// In turn: joins the block's code words onto the output, coding on a
// bufferful at a time where they outgrew the buffer; false once the work
// has stopped.
bool GolombEncoder::JoinBlock(const CodeTable& codes, CodeSet& set)
{
    // The first pass's phase is wrong only where the second pass read other
    // blocks than the first: the input changed, or came in other pieces. The
    // block is then coded again where the output stands.
    if (set.phase != m_output->Phase())
    {
        set.next = set.block.data();
        set.tally.Clear();
        if (!CodeSome(codes, set, m_output->Phase()))
            return false;
    }
    for (;;)
    {
        if (!m_output->Append(set.code.data(), set.bits))
        {
            m_pool.Stop(CodecStatus::WriteError);
            return false;
        }
        if (set.next == set.end)
        {
            set.tally.AddTo(m_coded);
            return true;
        }
        if (!CodeSome(codes, set, m_output->Phase()))
            return false;
    }
}
