#pragma once

#include <wx/defs.h>
#include <wx/stream.h>

#include <vector>

// Collects output bytes and hands them to a wxOutputStream in large blocks.
// Room() is always followed by kSlack writable bytes, so a codec may store a
// whole word at the write position and advance by fewer bytes.
class BlockOutput
{
public:
    static const size_t kBlockSize = 1024 * 1024;
    static const size_t kSlack = 16;

    explicit BlockOutput(wxOutputStream* stream);

    wxUint8* Position() { return m_position; }
    void SetPosition(wxUint8* position) { m_position = position; }
    size_t Room() const { return m_limit - m_position; }

    void Put(wxUint8 byte) { *m_position++ = byte; }

    // Writes the collected bytes to the stream. Returns false, and keeps
    // returning false, once any write has failed or come up short.
    bool Flush();

    bool Failed() const { return m_failed; }
    // Bytes handed to the stream so far.
    wxUint64 Written() const { return m_written; }

private:
    wxOutputStream* m_stream;
    std::vector<wxUint8> m_buffer;
    wxUint8* m_position;
    wxUint8* m_limit;
    bool m_failed;
    wxUint64 m_written;
};
