#pragma once

#include "io/byte_buffer.h"
#include "io/helper_thread.h"

#include <wx/defs.h>
#include <wx/stream.h>

// Collects output bytes and hands them to a wxOutputStream in large blocks.
// Where a second core is free, a helper thread writes a full block while the
// codec fills the next, so writing overlaps the work; one write at most is in
// flight, and the stream is used by one thread at a time. Room() is always
// followed by kSlack writable bytes, so a codec may store a whole word at the
// write position and advance by fewer bytes.
class BlockOutput
{
public:
    static const size_t kBlockSize = 1024 * 1024;
    static const size_t kSlack = 16;

    explicit BlockOutput(wxOutputStream* stream);
    ~BlockOutput();

    wxUint8* Position() { return m_position; }
    void SetPosition(wxUint8* position) { m_position = position; }
    size_t Room() const { return m_limit - m_position; }

    void Put(wxUint8 byte) { *m_position++ = byte; }
    // Copies `size` bytes of any length, handing each full block to the
    // stream on the way; false once a write has failed.
    bool Append(const wxUint8* data, size_t size);

    // Hands the collected bytes to the stream. Returns false, and keeps
    // returning false, once a write has failed or come up short; a failed
    // write may show only at the next call.
    bool Flush();
    // Flushes and waits until every byte has reached the stream; false if
    // any write failed.
    bool Finish();

    // Bytes handed to the stream so far.
    wxUint64 Written() const { return m_written; }

private:
    void Write(const wxUint8* data, size_t size);
    void WaitForWrite();

    wxOutputStream* m_stream;
    ByteBuffer m_buffers[2];
    int m_current;
    wxUint8* m_position;
    wxUint8* m_limit;
    bool m_writing;
    bool m_failed; // set by the writer; read only when no write is in flight
    wxUint64 m_written;
    HelperThread m_writer;
};
