#include "io/block_output.h"

BlockOutput::BlockOutput(wxOutputStream* stream)
    : m_stream(stream), m_buffer(kBlockSize + kSlack), m_position(m_buffer.data()),
      m_limit(m_buffer.data() + kBlockSize), m_failed(false), m_written(0)
{
}

bool BlockOutput::Flush()
{
    wxUint8* front = m_buffer.data();
    const size_t size = m_position - front;
    m_position = front;
    if (m_failed || size == 0)
        return !m_failed;
    m_stream->Write(front, size);
    if (m_stream->LastWrite() != size || m_stream->GetLastError() == wxSTREAM_WRITE_ERROR)
        m_failed = true;
    else
        m_written += size;
    return !m_failed;
}
