/*
 * Decodes concatenated streams by running a fresh StreamDecoder for each over one source that
 * replays leftover bytes. After a completed stream, Next moves the decoder's read-ahead into the
 * source through Restart, so the following decoder starts exactly where the last stream ended. Any
 * other status is stored and ends the sequence.
 */
#include "blocks/joined_streams.h"

#include "blocks/stream_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace golomb::detail
{

JoinedStreams::AheadSource::AheadSource(golomb::Source* input)
    : m_input(input), m_inputLength(input->Length()), m_used(0), m_aheadAt(0)
{
}

size_t JoinedStreams::AheadSource::Read(uint8_t* into, size_t size)
{
    const size_t ahead = std::min(size, m_ahead.size() - m_aheadAt);
    if (ahead > 0)
        std::memcpy(into, m_ahead.data() + m_aheadAt, ahead);
    m_aheadAt += ahead;
    // With 4 bytes held and 10 wanted, 4 are copied and up to 6 read from the input; a request the
    // held bytes cover never touches it.
    if (ahead == size)
        return ahead;
    return ahead + m_input->Read(into + ahead, size - ahead);
}

int64_t JoinedStreams::AheadSource::Length() const
{
    if (m_inputLength < 0)
        return -1;
    // Gives 0 rather than wrapping when the streams used more than the length first told.
    return m_used < uint64_t(m_inputLength) ? int64_t(uint64_t(m_inputLength) - m_used) : 0;
}

void JoinedStreams::AheadSource::Restart(HeapVector<uint8_t>& readAhead, uint64_t used)
{
    // A short stream may not have read all that the one before it left.
    readAhead.insert(readAhead.end(), m_ahead.begin() + long(m_aheadAt), m_ahead.end());
    // Only after the insert, which still needs the old buffer and m_aheadAt. The caller's vector
    // gets the old buffer, so its capacity is reused.
    m_ahead.swap(readAhead);
    m_aheadAt = 0;
    m_used = used;
}

JoinedStreams::JoinedStreams(golomb::Source* input)
    : m_source(input), m_used(0), m_over(false), m_overStatus(golomb::Status::Complete), m_header(),
      m_streamBytes(0), m_readBytes(0)
{
}

golomb::Status JoinedStreams::Next(golomb::Sink* output, int threads,
                                   const ProgressReport& progress)
{
    m_header = ParsedHeader();
    m_streamBytes = 0;
    m_readBytes = 0;
    if (m_over)
        return m_overStatus;
    // The decoder's tables do not belong on the caller's stack.
    const std::unique_ptr<StreamDecoder> decoder(new StreamDecoder(&m_source, output));
    decoder->SetThreads(threads);
    decoder->SetProgress(progress);
    const golomb::Status status = decoder->Decode();
    m_header = decoder->GetHeader();
    m_readBytes = decoder->InputBytes();
    if (status != golomb::Status::Complete)
    {
        m_over = true;
        m_overStatus = status;
        return status;
    }
    // Taken only on Complete, so it stays 0 for a stream that failed.
    m_streamBytes = decoder->StreamBytes();
    m_used += m_streamBytes;
    decoder->TakeReadAhead(m_readAhead);
    m_source.Restart(m_readAhead, m_used);
    return status;
}

} // namespace golomb::detail
