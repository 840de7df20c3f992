/*
 * Compresses an input that arrives in pieces, in two passes over the same bytes. Count adds up
 * byte frequencies over one or more calls; the first Run turns them into a plan, a code table and
 * a header, and further Runs take the input again from its start and code it. Output passes
 * through one fixed buffer, drained before it is refilled, so a Run can stop wherever input or
 * room gives out. The stage ties the calls together and refuses a Count once coding has begun.
 */
#include "encoder/incremental_encoder.h"

#include <algorithm>
#include <cstring>

namespace golomb::detail
{

namespace
{
// Room for the longest header and, after it, many code words a step: a
// step codes only what surely fits, at 32 bytes for the longest word.
const size_t kBufferSize = 32 * 1024;
} // namespace

// m_packer points into m_buffer, so m_buffer must be declared before it.
IncrementalEncoder::IncrementalEncoder()
    : m_counts(), m_counted(0), m_buffer(kBufferSize), m_ready(0), m_taken(0),
      m_packer(m_buffer.data()), m_coded(0), m_finished(false), m_stage(Stage::Counting),
      m_failure(Result::Complete)
{
}

void IncrementalEncoder::Reset()
{
    std::memset(m_counts, 0, sizeof m_counts);
    m_counted = 0;
    m_plan.reset();
    m_codes.reset();
    m_ready = 0;
    m_taken = 0;
    m_packer = BitPacker(m_buffer.data());
    m_tally.Clear();
    m_coded = 0;
    m_finished = false;
    m_stage = Stage::Counting;
    m_failure = Result::Complete;
}

IncrementalEncoder::CountResult IncrementalEncoder::Count(const uint8_t* data, size_t size)
{
    if (m_stage == Stage::Coding)
        return CountResult::OutOfOrder;
    // Only Reset leaves this stage; an input found changed while coding reads as OutOfOrder here.
    if (m_stage == Stage::Failed)
        return m_failure == Result::TooLarge ? CountResult::TooLarge : CountResult::OutOfOrder;
    if (m_stage == Stage::Complete)
        Reset();
    ByteTally tally;
    tally.Count(data, data + size);
    tally.AddTo(m_counts);
    m_counted += size;
    if (m_counted <= golomb::kMaxSymbols)
        return CountResult::Counted;
    m_stage = Stage::Failed;
    m_failure = Result::TooLarge;
    return CountResult::TooLarge;
}

void IncrementalEncoder::Plan()
{
    m_plan.reset(new EncodingPlan(m_counts));
    m_codes.reset(new CodeTable(*m_plan, m_counted >= CodeTable::kPairTableSymbols));
    static_assert(kBufferSize >= golomb::kMaxHeaderBytes, "the buffer holds a header");
    m_ready = m_plan->PutHeader(m_buffer.data());
    // Code words start right behind the header, but Code drains the header first and then rebases
    // the packer to the buffer's start.
    m_packer = BitPacker(m_buffer.data() + m_ready);
}

IncrementalEncoder::Result IncrementalEncoder::Run(const uint8_t* in, size_t inSize, size_t& inPos,
                                                   uint8_t* out, size_t outSize, size_t& outPos,
                                                   bool atEnd)
{
    if (m_stage == Stage::Failed)
        return m_failure;
    if (m_stage == Stage::Complete)
        return Result::Complete;
    m_stage = Stage::Coding;
    const Result result = Code(in, inSize, inPos, out, outSize, outPos, atEnd);
    if (result == Result::Complete)
        m_stage = Stage::Complete;
    else if (result == Result::InputChanged || result == Result::TooLarge)
    {
        m_stage = Stage::Failed;
        m_failure = result;
    }
    // NeedInput and NeedRoom leave the stage at Coding, so the next Run carries on.
    return result;
}

IncrementalEncoder::Result IncrementalEncoder::Code(const uint8_t* in, size_t inSize, size_t& inPos,
                                                    uint8_t* out, size_t outSize, size_t& outPos,
                                                    bool atEnd)
{
    if (!m_plan)
        Plan();
    for (;;)
    {
        // Needs outPos <= outSize, or the unsigned difference wraps.
        const size_t given = std::min(m_ready - m_taken, outSize - outPos);
        std::memcpy(out + outPos, m_buffer.data() + m_taken, given);
        outPos += given;
        m_taken += given;
        if (m_taken < m_ready)
            return Result::NeedRoom;
        if (m_finished)
            return Result::Complete;
        // The buffer is empty but for the pending bits: start it over.
        m_taken = 0;
        m_ready = 0;
        m_packer.Rebase(m_buffer.data());
        // True at once for an empty input, whose file is then the header alone.
        if (m_coded == m_counted)
        {
            ByteCounts coded = {};
            m_tally.AddTo(coded);
            if (std::memcmp(coded, m_counts, sizeof coded) != 0)
                return Result::InputChanged;
            m_packer.Finish();
            m_ready = size_t(m_packer.Position() - m_buffer.data());
            m_finished = true;
            // Goes round once more to drain the last bytes before reporting Complete.
            continue;
        }
        // Bytes beyond the counted ones stay unread: with 10 counted, 7 coded and 5 given, 3 are
        // taken.
        const size_t available = size_t(std::min<uint64_t>(inSize - inPos, m_counted - m_coded));
        if (available == 0)
            return atEnd ? Result::InputChanged : Result::NeedInput;
        const uint8_t* p = in + inPos;
        // May stop short of the end when the buffer could overflow: at 8 bits for the longest
        // word, (32768 - 16) * 8 / 8 = 32752 bytes a step. The loop drains those and comes back.
        if (!m_codes->Encode(p, p + available, m_packer, m_buffer.size(), m_tally))
            return Result::InputChanged;
        m_coded += uint64_t(p - (in + inPos));
        inPos = size_t(p - in);
        m_ready = size_t(m_packer.Position() - m_buffer.data());
    }
}

} // namespace golomb::detail
