#pragma once

#include "tests/reference_decoder.h"

#include <wx/defs.h>

// The six header bytes of a compressed file.
Bytes Header(wxUint8 divisor, wxUint8 tableSizeMinusOne, wxUint32 count);

// Builds a code stream bit by bit, most significant bit of each byte first.
class BitWriter
{
public:
    // Appends `count` copies of `bit`.
    void Put(int bit, size_t count = 1);
    // Appends the low `width` bits of `value`, most significant first.
    void PutBits(wxUint32 value, int width);
    const Bytes& Get() const { return m_bytes; }

private:
    Bytes m_bytes;
    size_t m_bits = 0;
};
