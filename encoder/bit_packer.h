#pragma once

#include "format/byte_order.h"

#include <cstddef>
#include <cstdint>

#include <cstring>

namespace golomb::detail
{

// Packs bits most significant first. Pending bits sit at the top of a 64-bit
// word; fewer than 8 are pending after each Flush, so up to 56 bits can be
// added before the next. Flush stores the whole word and advances by the
// bytes completed, so there is no branch on the bit count: the output needs
// 8 writable bytes past the last whole byte.
class BitPacker
{
public:
    explicit BitPacker(uint8_t* out) : m_out(out), m_bits(0), m_count(0) {}
    // Starts `phase` (0 to 7) zero bits into `out`, as placeholders for bits
    // that another buffer will supply.
    BitPacker(uint8_t* out, int phase) : m_out(out), m_bits(0), m_count(phase) {}

    // `count` (at most 56 since the last Flush) bits, right-aligned in
    // `bits`, which holds nothing above them.
    void Add(uint64_t bits, int count)
    {
        m_bits |= bits << (64 - m_count - count);
        m_count += count;
    }

    // `count` (at most 56 since the last Flush) bits at the top of `top`,
    // which holds nothing below them.
    void AddTop(uint64_t top, int count)
    {
        m_bits |= top >> m_count;
        m_count += count;
    }

    void Flush()
    {
        StoreBigEndian64(m_out, m_bits);
        m_out += m_count >> 3;
        m_bits <<= m_count & ~7;
        m_count &= 7;
    }

    int PendingBits() const { return m_count; }

    // Pads the pending bits with zero-bits to a whole byte and writes it.
    void Finish()
    {
        if (m_count > 0)
            *m_out++ = uint8_t(m_bits >> 56);
        m_bits = 0;
        m_count = 0;
    }

    uint8_t* Position() const { return m_out; }
    // Goes on at `out`, with the bits still pending, once the bytes before
    // Position() have been taken elsewhere.
    void Rebase(uint8_t* out) { m_out = out; }

private:
    uint8_t* m_out;
    uint64_t m_bits;
    int m_count;
};

} // namespace golomb::detail
