#pragma once

#include "io/byte_buffer.h"

#include <wx/defs.h>
#include <wx/stream.h>

// Reads a wxInputStream in large blocks so that a codec touches the stream
// once per block, not once per byte. The unread bytes always sit contiguously
// in one buffer, followed by at least kSlack readable bytes, so a caller may
// load a whole 64-bit word at any unread position.
class BlockInput
{
public:
    static const size_t kBlockSize = 1024 * 1024;
    static const size_t kSlack = 8;

    explicit BlockInput(wxInputStream* stream);

    const wxUint8* Begin() const { return m_begin; }
    const wxUint8* End() const { return m_end; }
    size_t Available() const { return m_end - m_begin; }
    void Consume(size_t count) { m_begin += count; }
    void ConsumeTo(const wxUint8* position) { m_begin = position; }

    // Moves the unread bytes to the front and reads more after them. Returns
    // false when nothing more was read: then Failed() tells whether the
    // stream failed or ended.
    bool Fill();
    // Fills until at least `count` bytes are available or the stream ends.
    bool Ensure(size_t count);

    bool Failed() const { return m_failed; }

private:
    wxInputStream* m_stream;
    ByteBuffer m_buffer;
    const wxUint8* m_begin;
    const wxUint8* m_end;
    bool m_ended;
    bool m_failed;
};
