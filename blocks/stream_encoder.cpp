#include "blocks/stream_encoder.h"

#include <cassert>
#include <cstring>

namespace golomb::detail
{

namespace
{
// The code buffer holds a block's code words at up to 10 bits a byte, which
// covers random bytes, so almost every block is coded before it waits for
// its turn.
size_t CodeBufferSize(size_t blockSize)
{
    return blockSize / 4 * 5 + 16;
}

} // namespace

StreamEncoder::CodeSet::CodeSet(size_t blockSize)
    : block(blockSize), code(CodeBufferSize(blockSize)), turn(0), begin(nullptr), next(nullptr),
      end(nullptr), phase(0), bits(0)
{
}

StreamEncoder::StreamEncoder(golomb::Source* input)
    : m_input(input), m_length(input->Length()), m_threads(ThreadTeam::Resolve(0)),
      m_alwaysPairs(false), m_output(nullptr), m_counts(), m_planned(false), m_progress(),
      m_work(0), m_done(0), m_blockSize(BlockSizeFor(m_length)), m_pool(1, m_blockSize)
{
}

void StreamEncoder::Restart(golomb::Source* input)
{
    m_input = input;
    m_length = input->Length();
    std::memset(m_counts, 0, sizeof m_counts);
    m_planned = false;
    m_work = 0;
    m_done = 0;
    m_blockSize = BlockSizeFor(m_length);
    m_pool.Restart(m_blockSize);
    m_phases.Restart();
}

size_t StreamEncoder::MemoryBytes()
{
    size_t bytes = sizeof *this + m_tallies.capacity() * sizeof(Tally);
    m_pool.ForEach([&bytes](CodeSet& set)
                   { bytes += sizeof set + set.block.size() + set.code.size(); });
    if (m_plan)
        bytes += sizeof *m_plan;
    if (m_codes)
        bytes += m_codes->MemoryBytes();
    return bytes;
}

golomb::Status StreamEncoder::Encode(golomb::Sink* output)
{
    const golomb::Status counted = Count();
    return counted == golomb::Status::Complete ? Write(output) : counted;
}

// The threads that take part: a file of one block never starts a helper.
int StreamEncoder::Threads()
{
    const int threads = m_work == 0 || m_work > 2 * m_blockSize
                            ? ThreadTeam::ForInput(m_threads, m_length, m_blockSize)
                            : 1;
    m_pool.Grow(threads + 1);
    return threads;
}

golomb::Status StreamEncoder::Count()
{
    // A source that states its length is refused without reading it.
    if (m_length > int64_t(golomb::kMaxSymbols))
        return golomb::Status::TooLarge;
    m_work = m_length < 0 ? 0 : 2 * uint64_t(m_length);
    // One byte past the most the header can count tells a too large input.
    SharedBlocks blocks(m_input, golomb::kMaxSymbols + 1);
    const int threads = Threads();
    m_tallies.assign(size_t(threads), Tally()); // zeroed
    // Nothing stops the pool before coding starts, so nothing here needs
    // stopping: a set is free for each thread, and a thread that threw has
    // marked the blocks failed, which ends the others' reading. The work
    // captures two words, which std::function keeps without an allocation.
    m_team.Run(
        threads,
        [this, &blocks](int thread)
        {
            CountBlocks(blocks, m_tallies[size_t(thread)].bytes,
                        thread == 0 ? m_progress : ProgressReport());
        },
        []() {});
    for (const Tally& some : m_tallies)
    {
        for (int byte = 0; byte < 256; ++byte)
            m_counts[byte] += some.bytes[byte];
    }
    m_done = blocks.Total();
    if (blocks.Failed())
        return golomb::Status::ReadError;
    if (m_done > golomb::kMaxSymbols)
        return golomb::Status::TooLarge;
    if (m_plan)
        m_plan->Replan(m_counts);
    else
        m_plan.reset(new EncodingPlan(m_counts));
    m_planned = true;
    return golomb::Status::Complete;
}

golomb::Status StreamEncoder::Write(golomb::Sink* output)
{
    assert(m_planned && "Write needs a complete Count");
    m_output.Restart(output);
    if (!m_input->Rewind())
        return golomb::Status::ReadError;
    if (!WriteHeader(*m_plan))
        return golomb::Status::WriteError;
    return EncodeSymbols(*m_plan);
}

// Counts the blocks `blocks` hands out until none are left, reporting
// progress after each.
void StreamEncoder::CountBlocks(SharedBlocks& blocks, ByteCounts& counts,
                                const ProgressReport& progress)
{
    // Nothing stops the pool before coding starts: a set is free for each
    // thread.
    CodeSet* const set = m_pool.Take();
    uint64_t number;
    while (const size_t got = ReadBlock(blocks, *set, number))
    {
        ByteTally tally;
        tally.Count(set->begin, set->begin + got);
        ByteCounts block = {};
        tally.AddTo(block);
        for (int byte = 0; byte < 256; ++byte)
            counts[byte] += block[byte];
        m_phases.Record(number, block);
        progress.Update(blocks.Total(), m_work, 0);
    }
    m_pool.Release(set);
}

bool StreamEncoder::WriteHeader(const EncodingPlan& plan)
{
    uint8_t bytes[golomb::kMaxHeaderBytes];
    const size_t size = plan.PutHeader(bytes);
    return m_output.Append(bytes, 8 * uint64_t(size));
}

golomb::Status StreamEncoder::EncodeSymbols(const EncodingPlan& plan)
{
    const bool pairs = m_alwaysPairs || plan.GetSymbolCount() >= CodeTable::kPairTableSymbols;
    if (m_codes)
        m_codes->Rebuild(plan, pairs);
    else
        m_codes.reset(new CodeTable(plan, pairs));
    const CodeTable& codes = *m_codes;
    m_phases.Resolve(codes);
    // Bytes added after the first pass are not part of this run.
    SharedBlocks blocks(m_input, plan.GetSymbolCount());
    // What is coded is counted too, so that the file is known to hold what
    // the first pass counted: a byte changed into another that is in the
    // table leaves no other trace.
    std::memset(m_coded, 0, sizeof m_coded);
    m_team.Run(
        Threads(), [this, &blocks](int) { EncodeBlocks(*m_codes, blocks); },
        [this]() { m_pool.Stop(golomb::Status::WriteError); });
    const golomb::Status status = m_pool.Status();
    if (status != golomb::Status::Complete)
        return status;
    if (blocks.Failed())
        return golomb::Status::ReadError;
    for (int byte = 0; byte < 256; ++byte)
    {
        if (m_coded[byte] != m_counts[byte])
            return golomb::Status::InputChanged;
    }
    return m_output.Finish() ? golomb::Status::Complete : golomb::Status::WriteError;
}

// Reads and codes blocks, and joins every block whose turn comes, until none
// are left or the work stops. Each block is coded into its own code buffer
// at the phase the first pass gave it; only joining keeps block order.
// Progress is reported from the joins, which run one at a time on either
// thread: a main thread slowed by other work must not stall the line.
void StreamEncoder::EncodeBlocks(const CodeTable& codes, SharedBlocks& blocks)
{
    for (;;)
    {
        CodeSet* const set = m_pool.Take();
        if (!set)
            return;
        uint64_t number;
        const size_t got = ReadBlock(blocks, *set, number);
        if (got == 0)
        {
            m_pool.Release(set);
            return;
        }
        set->code.Populate(CodeBufferSize(got));
        set->turn = number;
        set->next = set->begin;
        set->end = set->next + got;
        set->tally.Clear();
        const auto join = [&](CodeSet& due)
        {
            if (!JoinBlock(codes, due))
                return false;
            m_progress.Update(m_done + blocks.Total(), m_work, m_output.Written());
            return true;
        };
        if (!CodeSome(codes, *set, m_phases.PhaseOf(number)) || !m_pool.Hand(set, join))
            return;
    }
}

size_t StreamEncoder::ReadBlock(SharedBlocks& blocks, CodeSet& set, uint64_t& number)
{
    set.block.Populate(m_blockSize);
    size_t got;
    // The coder reads no byte past a block.
    set.begin = blocks.Next(set.block.data(), m_blockSize, 0, got, number);
    return got;
}

// Codes from `next` on into the code buffer after `phase` placeholder bits,
// as much as it holds; false, having stopped the work, on a byte that was not
// counted: the input changed.
bool StreamEncoder::CodeSome(const CodeTable& codes, CodeSet& set, int phase)
{
    set.phase = phase;
    BitPacker packer(set.code.data(), phase);
    // Encode codes only as much as the room holds even if every code word
    // were the longest, so it runs again on what is left.
    const uint8_t* before;
    do
    {
        before = set.next;
        const size_t room = set.code.size() - size_t(packer.Position() - set.code.data());
        if (!codes.Encode(set.next, set.end, packer, room, set.tally))
        {
            m_pool.Stop(golomb::Status::InputChanged);
            return false;
        }
    } while (set.next != set.end && set.next != before);
    set.bits = 8 * uint64_t(packer.Position() - set.code.data()) + packer.PendingBits();
    packer.Finish();
    return true;
}

// In turn: joins the block's code words onto the output, coding on a
// bufferful at a time where they outgrew the buffer; false once the work
// has stopped.
bool StreamEncoder::JoinBlock(const CodeTable& codes, CodeSet& set)
{
    // The first pass's phase is wrong only where the second pass read other
    // blocks than the first: the input changed, or came in other pieces. The
    // block is then coded again where the output stands.
    if (set.phase != m_output.Phase())
    {
        set.next = set.begin;
        set.tally.Clear();
        if (!CodeSome(codes, set, m_output.Phase()))
            return false;
    }
    for (;;)
    {
        if (!m_output.Append(set.code.data(), set.bits))
        {
            m_pool.Stop(golomb::Status::WriteError);
            return false;
        }
        if (set.next == set.end)
        {
            set.tally.AddTo(m_coded);
            return true;
        }
        if (!CodeSome(codes, set, m_output.Phase()))
            return false;
    }
}

} // namespace golomb::detail
