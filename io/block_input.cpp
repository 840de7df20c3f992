#include "io/block_input.h"

#include <cstring>

BlockInput::BlockInput(wxInputStream* stream)
    : m_stream(stream), m_buffer(kBlockSize + kSlack), m_begin(m_buffer.data()),
      m_end(m_buffer.data()), m_ended(false), m_failed(false)
{
}

bool BlockInput::Fill()
{
    if (m_ended || m_failed)
        return false;
    wxUint8* front = m_buffer.data();
    const size_t kept = Available();
    std::memmove(front, m_begin, kept);
    m_begin = front;
    m_end = front + kept;

    m_stream->Read(front + kept, kBlockSize - kept);
    const size_t got = m_stream->LastRead();
    m_end += got;
    // Zero the slack so that a word loaded near the end sees no stale bytes.
    std::memset(front + kept + got, 0, kSlack);
    if (got > 0)
        return true;
    // A read that delivers nothing is the end of the input unless the stream
    // says it failed; a failed read must never pass for a short file.
    if (m_stream->GetLastError() == wxSTREAM_READ_ERROR)
        m_failed = true;
    else
        m_ended = true;
    return false;
}

bool BlockInput::Ensure(size_t count)
{
    while (Available() < count)
    {
        if (!Fill())
            return false;
    }
    return true;
}
