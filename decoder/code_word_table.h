#pragma once

#include <wx/defs.h>

// Decodes the short code words at the top of a bit window in one lookup: for
// every possible value of the next kLookupBits bits it holds the bytes of the
// code words that lie wholly inside them (up to kMaxSymbols), and how many
// bits those take. An entry with no symbols means the first code word is
// longer than the window.
class CodeWordTable
{
public:
    static const int kLookupBits = 12;
    static const int kMaxSymbols = 4;

    // Eight bytes, so that an entry's address is a scaled index.
    struct Entry
    {
        wxUint8 bytes[kMaxSymbols];
        wxUint8 symbols;
        wxUint8 bits;
        wxUint8 unused[2];
    };

    // `bytes` maps each index below 256 to its output byte.
    void Build(wxUint32 divisor, int remainderBits, const wxUint8 bytes[256]);

    // `window` holds the next bits of the stream from its most significant bit.
    const Entry& Lookup(wxUint64 window) const { return m_entries[window >> (64 - kLookupBits)]; }

private:
    alignas(64) Entry m_entries[1 << kLookupBits];
};
