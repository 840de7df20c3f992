#pragma once

#include "io/byte_buffer.h"
#include "io/helper_thread.h"

#include <wx/defs.h>
#include <wx/stream.h>

// Reads a wxInputStream in large blocks so that a codec touches the stream
// once per block, not once per byte. The unread bytes always sit contiguously
// in one buffer, followed by at least kSlack readable bytes, so a caller may
// load a whole 64-bit word at any unread position. Where a second core is
// free, a helper thread reads the next block into a second buffer while the
// codec works on this one; the stream is used by one thread at a time.
class BlockInput
{
public:
    static const size_t kBlockSize = 1024 * 1024;
    static const size_t kSlack = 8;
    // Fill keeps the unread bytes in front of a new block: callers refill
    // before fewer than this many bytes are unread.
    static const size_t kRefillBelow = kBlockSize / 2;

    explicit BlockInput(wxInputStream* stream);
    ~BlockInput();

    const wxUint8* Begin() const { return m_begin; }
    const wxUint8* End() const { return m_end; }
    size_t Available() const { return m_end - m_begin; }
    void Consume(size_t count) { m_begin += count; }
    void ConsumeTo(const wxUint8* position) { m_begin = position; }

    // Reads another block and puts the unread bytes, fewer than
    // kRefillBelow, right in front of it. Returns false when nothing more
    // was read: then Failed() tells whether the stream failed or ended.
    bool Fill();
    // Fills until at least `count` bytes (fewer than kRefillBelow) are
    // available or the stream ends.
    bool Ensure(size_t count);

    bool Failed() const { return m_failed; }

private:
    // A block's place in a buffer, after room for the unread bytes.
    static wxUint8* BlockIn(ByteBuffer& buffer) { return buffer.data() + kRefillBelow; }

    void Read(wxUint8* into);
    void WaitForRead();

    wxInputStream* m_stream;
    ByteBuffer m_buffers[2];
    int m_current;
    const wxUint8* m_begin;
    const wxUint8* m_end;
    bool m_ended;
    bool m_failed;
    // The outcome of the last read, set by whichever thread made it.
    size_t m_got;
    bool m_readFailed;
    bool m_reading; // a read into the other buffer is in flight
    HelperThread m_reader;
};
