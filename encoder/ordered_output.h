#pragma once

#include "decoder/golomb_format.h"

#include <wx/defs.h>
#include <wx/stream.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

// Joins the code bits of numbered blocks onto a stream in block order,
// whichever thread coded them. Every thread codes a block from bit 0 of its
// own buffer, so it need not know where the bits before it end; when the
// block's turn comes its bits are shifted in place to follow them. The
// stream is written only in turn, so by one thread at a time.
class OrderedOutput
{
public:
    explicit OrderedOutput(wxOutputStream* stream);

    // Waits until every block before `block` is joined; false once the
    // work has stopped.
    bool WaitTurn(wxUint64 block);
    // Appends `bits` bits from the start of `data`, where the bits past them
    // in the last byte are zero; only in turn, or before any block. It
    // shifts `data` in place. False when the stream failed.
    bool Append(wxUint8* data, wxUint64 bits);
    // Ends the turn of the block joined last.
    void PassTurn();
    // Stops the work with `status`, unless it has stopped already, and
    // wakes every thread waiting for its turn.
    void Stop(CodecStatus status);
    // Complete, or why the work stopped first.
    CodecStatus Status();
    // Writes the last bits, padded with zero bits to a whole byte, once
    // every block is joined.
    bool Finish();

    wxUint64 Written() const { return m_written; }

private:
    wxOutputStream* m_stream;
    std::mutex m_mutex;
    std::condition_variable m_turnChanged;
    wxUint64 m_turn; // the block whose bits come next
    CodecStatus m_status;
    // Bits not written yet, fewer than 8, at the top of m_pending; only
    // touched in turn.
    wxUint8 m_pending;
    int m_pendingCount;
    std::atomic<wxUint64> m_written;
};
