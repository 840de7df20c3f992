#pragma once

#include "decoder/warm_lines.h"
#include "format/byte_buffer.h"

#include <cstddef>
#include <memory>

namespace golomb::detail
{

struct Lanes;

// What a thread keeps for the spans it decodes: room for the output of the
// guesses and lanes inside a span, and the lanes' state (about 33 KiB with
// the guesses' boundaries), made at the first span that runs in lanes.
// Kept from span to span and from call to call, so that a span allocates
// nothing, and on the heap, so that no call keeps it on its caller's stack.
class SpanScratch
{
public:
    // For spans whose own guess has `guessRoom` bytes of output.
    explicit SpanScratch(size_t guessRoom);
    ~SpanScratch();
    SpanScratch(const SpanScratch&) = delete;
    SpanScratch& operator=(const SpanScratch&) = delete;

    // Maps the pages that a span whose guess has `room` bytes (at most
    // guessRoom) may write ahead of it.
    void Populate(size_t room);

    const size_t guessRoom;
    // The lanes' shares; the scalar guesses take the front of it.
    ByteBuffer ahead;
    WarmLines warm = {};
    Lanes& GetLanes();
    size_t MemoryBytes() const;

private:
    std::unique_ptr<Lanes> m_lanes;
};

} // namespace golomb::detail
