#pragma once

#include <wx/defs.h>

#include <cstring>

// Packs bits most significant first. Pending bits sit at the top of a 64-bit
// word; fewer than 8 are pending after each Flush, so up to 56 bits can be
// added before the next. Flush stores the whole word and advances by the
// bytes completed, so there is no branch on the bit count: the output needs
// 8 writable bytes past the last whole byte.
class BitPacker
{
public:
    explicit BitPacker(wxUint8* out) : m_out(out), m_bits(0), m_count(0) {}

    // `count` (at most 56 since the last Flush) bits, right-aligned in
    // `bits`, which holds nothing above them.
    void Add(wxUint64 bits, int count)
    {
        m_bits |= bits << (64 - m_count - count);
        m_count += count;
    }

    void Flush()
    {
        const wxUint64 word = wxUINT64_SWAP_ON_LE(m_bits);
        std::memcpy(m_out, &word, sizeof word);
        m_out += m_count >> 3;
        m_bits <<= m_count & ~7;
        m_count &= 7;
    }

    // Appends `size` whole bytes at whatever bit this packer stands; the
    // output needs `size` + 8 writable bytes.
    void AppendBytes(const wxUint8* data, size_t size)
    {
        // A local copy: stores through its output pointer cannot alias it,
        // so it stays in registers.
        BitPacker out = *this;
        const wxUint8* const end = data + size;
        // Seven bytes per step: with fewer than 8 bits pending, 56 fit.
        for (; end - data >= 8; data += 7)
        {
            wxUint64 word;
            std::memcpy(&word, data, sizeof word);
            out.Add(wxUINT64_SWAP_ON_LE(word) >> 8, 56);
            out.Flush();
        }
        for (; data != end; ++data)
        {
            out.Add(*data, 8);
            out.Flush();
        }
        *this = out;
    }

    // Appends the bits `other` has pending, short of a whole byte.
    void AppendPending(const BitPacker& other)
    {
        if (other.m_count == 0)
            return;
        Add(other.m_bits >> (64 - other.m_count), other.m_count);
        Flush();
    }

    // Pads the pending bits with zero-bits to a whole byte and writes it.
    void Finish()
    {
        if (m_count > 0)
            *m_out++ = wxUint8(m_bits >> 56);
        m_bits = 0;
        m_count = 0;
    }

    wxUint8* Position() const { return m_out; }
    void SetPosition(wxUint8* out) { m_out = out; }

private:
    wxUint8* m_out;
    wxUint64 m_bits;
    int m_count;
};
