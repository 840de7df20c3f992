/*
 * Bytes gather in one of two buffers until Flush writes them, inline or on the helper thread. Each
 * Flush first waits out the previous write, which keeps blocks in order and m_failed readable.
 * Finish must come last: the destructor drops unflushed bytes.
 */
#include "io/block_output.h"

#include "io/stream_io.h"

#include <algorithm>
#include <cstring>

BlockOutput::BlockOutput(wxOutputStream* stream)
    : m_stream(stream), m_buffers{ByteBuffer(kBlockSize + kSlack), ByteBuffer(kBlockSize + kSlack)},
      m_current(0), m_writing(false), m_failed(false), m_written(0)
{
    m_position = m_buffers[0].data();
    m_limit = m_position + kBlockSize;
}

BlockOutput::~BlockOutput()
{
    WaitForWrite();
}

bool BlockOutput::Flush()
{
    // The block written last is free again only once its write is done.
    WaitForWrite();
    wxUint8* const front = m_buffers[m_current].data();
    const size_t size = m_position - front;
    // Reset even after a failure, so the collected bytes are discarded; an inline write then
    // refills this same buffer.
    m_position = front;
    if (m_failed || size == 0)
        return !m_failed;
    m_written += size;
    if (!HelperThread::Worthwhile())
    {
        Write(front, size);
        return !m_failed;
    }
    m_writing = true;
    m_writer.Post([this, front, size]() { Write(front, size); });
    // The helper still reads `front`, so filling moves to the other buffer.
    m_current ^= 1;
    m_position = m_buffers[m_current].data();
    m_limit = m_position + kBlockSize;
    return true;
}

bool BlockOutput::Append(const wxUint8* data, size_t size)
{
    while (size > 0)
    {
        // With 10 bytes of room and 25 to copy, 10 go in, then a flush, then 15.
        if (Room() == 0 && !Flush())
            return false;
        const size_t part = std::min(size, Room());
        std::memcpy(m_position, data, part);
        m_position += part;
        data += part;
        size -= part;
    }
    return true;
}

bool BlockOutput::Finish()
{
    // The result is ignored because a write just posted may still fail.
    Flush();
    WaitForWrite();
    return !m_failed;
}

void BlockOutput::Write(const wxUint8* data, size_t size)
{
    if (!WriteBlock(m_stream, data, size))
        m_failed = true;
}

void BlockOutput::WaitForWrite()
{
    if (!m_writing)
        return;
    m_writer.Wait();
    m_writing = false;
}
