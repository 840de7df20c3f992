#pragma once

#include "blocks/progress.h"
#include "golomb/format.h"
#include "golomb/stream.h"

#include "format/library_heap.h"
#include "format/parsed_header.h"
#include <cstddef>
#include <cstdint>

#include <vector>

namespace golomb::detail
{

// Decodes the streams joined in one source, one after another: the one
// place that knows where a stream ends and the next begins. The decoder
// reads ahead in whole blocks, past the end of the stream it decodes; the
// bytes it read there are kept and given to the next stream before the
// source is read again, so a source is read once, front to back, and no
// caller needs to seek or replay it.
class JoinedStreams
{
public:
    // `input` stays the caller's, read from where it stands.
    explicit JoinedStreams(golomb::Source* input);

    // Decodes the next stream into `output`. Truncated with nothing read
    // (ReadBytes() 0) when the input ended right after the stream before: no
    // stream is left. After any status but Complete, every later call
    // returns it again, reading and writing nothing.
    golomb::Status Next(golomb::Sink* output, int threads, const ProgressReport& progress);

    // Of the stream Next last decoded: its header (as far as it was read),
    // its length, and the bytes read for it, those read ahead included.
    const ParsedHeader& GetHeader() const { return m_header; }
    uint64_t StreamBytes() const { return m_streamBytes; }
    uint64_t ReadBytes() const { return m_readBytes; }

private:
    // The source as the next stream sees it: first the bytes read ahead for
    // the stream before, then the caller's source. Read under the block
    // reader's lock, so one call at a time.
    class AheadSource : public golomb::Source
    {
    public:
        explicit AheadSource(golomb::Source* input);
        size_t Read(uint8_t* into, size_t size) override;
        bool Failed() const override { return m_input->Failed(); }
        // What is left of the input from where this stream starts.
        int64_t Length() const override;
        // Starts the next stream: the bytes the stream before read past its
        // end come first, then those it left unread here; `used` bytes of
        // the input are now behind. Takes `readAhead`'s bytes.
        void Restart(HeapVector<uint8_t>& readAhead, uint64_t used);

    private:
        golomb::Source* m_input;
        int64_t m_inputLength; // as the source told it at the start, -1 when unknown
        uint64_t m_used;       // bytes of the streams before this one
        HeapVector<uint8_t> m_ahead;
        size_t m_aheadAt;
    };

    AheadSource m_source;
    HeapVector<uint8_t> m_readAhead; // kept for its capacity
    uint64_t m_used;
    bool m_over;
    golomb::Status m_overStatus; // once over
    ParsedHeader m_header;
    uint64_t m_streamBytes;
    uint64_t m_readBytes;
};

} // namespace golomb::detail
