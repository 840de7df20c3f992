#pragma once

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
    explicit SpanScratch(size_t room);
    ~SpanScratch();
    SpanScratch(const SpanScratch&) = delete;
    SpanScratch& operator=(const SpanScratch&) = delete;

    ByteBuffer ahead;
    Lanes& GetLanes();
    size_t MemoryBytes() const;

private:
    std::unique_ptr<Lanes> m_lanes;
};

} // namespace golomb::detail
