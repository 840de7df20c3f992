#pragma once

#include "decoder/bit_cursor.h"

#include <wx/defs.h>

#include <cstring>

// Reads code words one at a time, exactly up to the end of the data it is
// given, however long they are. A code word that runs past the end is left
// for the data that follows: its ones so far are counted in `pendingOnes`,
// and `position` stays at its zero-bit, if that was read, so that it never
// trails the end by more than the zero-bit and a remainder. Positions count
// bits from `base`; the 8 bytes after the end must be readable.
struct ExactReader
{
    const wxUint8* base;
    wxInt64 position;
    wxInt64 end; // the first bit past the data
    wxUint32 pendingOnes;
    wxUint32 divisor;
    int width;

    // The 57 or more bits from `position` on, from the top.
    wxUint64 Peek() const
    {
        wxUint64 word;
        std::memcpy(&word, base + position / 8, sizeof word);
        return wxUINT64_SWAP_ON_LE(word) << (position % 8);
    }

    // Reads a quotient of any length, the ones pending included, and its
    // zero-bit; false, counting the ones, when the data ends first.
    bool ReadUnary(wxUint32& quotient)
    {
        for (;;)
        {
            const wxInt64 left = end - position;
            if (left <= 0)
                return false;
            const int valid = left < 57 ? int(left) : 57;
            const int run = CountLeadingOnes(Peek());
            if (run < valid)
            {
                // Wraps modulo 2^32, as the index does.
                quotient = pendingOnes + wxUint32(run);
                pendingOnes = 0;
                position += run + 1;
                return true;
            }
            pendingOnes += wxUint32(valid);
            position += valid;
        }
    }

    bool ReadRemainder(wxUint32& remainder)
    {
        if (end - position < width)
            return false;
        // Shifting in two steps keeps a zero width from shifting by 64.
        remainder = wxUint32(Peek() >> (63 - width) >> 1);
        position += width;
        return true;
    }

    // Decodes the next code word; false when it does not end inside the data.
    bool DecodeValue(wxUint32& index)
    {
        wxUint32 quotient;
        if (!ReadUnary(quotient))
            return false;
        wxUint32 remainder;
        if (!ReadRemainder(remainder))
        {
            // Back to the zero-bit: the remainder comes with the next data.
            pendingOnes = quotient;
            position -= 1;
            return false;
        }
        index = quotient * divisor + remainder;
        return true;
    }
};
