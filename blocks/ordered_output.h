#pragma once

#include "golomb/stream.h"

#include <cstddef>
#include <cstdint>

#include <atomic>

namespace golomb::detail
{

// Joins the code bits of numbered blocks onto a stream in block order,
// whichever thread coded them. A block's bits are coded at the bit phase
// where the bits before it end, after that many zero bits, so joining only
// fills those with the bits still pending. The stream is written only in
// turn, so by one thread at a time.
class OrderedOutput
{
public:
    explicit OrderedOutput(golomb::Sink* sink);

    // Starts another stream, into `sink`, nothing pending or written.
    void Restart(golomb::Sink* sink);

    // Where the next bits start within a byte: how many bits are pending.
    int Phase() const { return m_pendingCount; }

    // Appends the first `bits` bits of `data`, whose first Phase() bits are
    // zero placeholders for the pending bits, and whose bits past `bits` in
    // the last byte are zero; only in turn, or before any block. It fills
    // the placeholders in place. False when the stream failed.
    bool Append(uint8_t* data, uint64_t bits);
    // Writes the last bits, padded with zero bits to a whole byte, once
    // every block is joined.
    bool Finish();

    uint64_t Written() const { return m_written; }

private:
    golomb::Sink* m_sink;
    // Bits not written yet, fewer than 8, at the top of m_pending; only
    // touched in turn.
    uint8_t m_pending;
    int m_pendingCount;
    std::atomic<uint64_t> m_written;
};

} // namespace golomb::detail
