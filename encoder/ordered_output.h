#pragma once

#include <wx/defs.h>
#include <wx/stream.h>

#include <atomic>

// Joins the code bits of numbered blocks onto a stream in block order,
// whichever thread coded them. Every thread codes a block from bit 0 of its
// own buffer, so it need not know where the bits before it end; when the
// block's turn comes its bits are shifted in place to follow them. The
// stream is written only in turn, so by one thread at a time.
class OrderedOutput
{
public:
    explicit OrderedOutput(wxOutputStream* stream);

    // Appends `bits` bits from the start of `data`, where the bits past them
    // in the last byte are zero; only in turn, or before any block. It
    // shifts `data` in place. False when the stream failed.
    bool Append(wxUint8* data, wxUint64 bits);
    // Writes the last bits, padded with zero bits to a whole byte, once
    // every block is joined.
    bool Finish();

    wxUint64 Written() const { return m_written; }

private:
    wxOutputStream* m_stream;
    // Bits not written yet, fewer than 8, at the top of m_pending; only
    // touched in turn.
    wxUint8 m_pending;
    int m_pendingCount;
    std::atomic<wxUint64> m_written;
};
