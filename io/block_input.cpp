#include "io/block_input.h"

#include "io/stream_io.h"

#include <cstring>

BlockInput::BlockInput(wxInputStream* stream)
    : m_stream(stream), m_buffers{ByteBuffer(kRefillBelow + kBlockSize + kSlack),
                                  ByteBuffer(kRefillBelow + kBlockSize + kSlack)},
      m_current(0), m_ended(false), m_failed(false), m_got(0), m_readFailed(false), m_reading(false)
{
    m_begin = BlockIn(m_buffers[0]);
    m_end = m_begin;
}

BlockInput::~BlockInput()
{
    WaitForRead();
}

bool BlockInput::Fill()
{
    if (m_ended || m_failed)
        return false;
    // The new block lands in the other buffer when it was read ahead, else
    // in this one once the unread bytes have moved out of its way.
    const int next = m_reading ? m_current ^ 1 : m_current;
    wxUint8* const block = BlockIn(m_buffers[next]);
    const size_t kept = Available();
    std::memmove(block - kept, m_begin, kept);
    if (m_reading)
        WaitForRead();
    else
        Read(block);
    m_current = next;
    m_begin = block - kept;
    m_end = block + m_got;
    // Zero the slack so that a word loaded near the end sees no stale bytes.
    std::memset(block + m_got, 0, kSlack);
    if (m_got == 0)
    {
        // A read that delivers nothing is the end of the input unless the
        // stream says it failed; a failed read must never pass for a short
        // file.
        m_failed = m_readFailed;
        m_ended = !m_readFailed;
        return false;
    }
    // A full block suggests more to come: read it while this one is used.
    if (m_got == kBlockSize && HelperThread::Worthwhile())
    {
        wxUint8* const ahead = BlockIn(m_buffers[m_current ^ 1]);
        m_reading = true;
        m_reader.Post([this, ahead]() { Read(ahead); });
    }
    return true;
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

void BlockInput::Read(wxUint8* into)
{
    m_got = ReadBlock(m_stream, into, kBlockSize, m_readFailed);
}

void BlockInput::WaitForRead()
{
    if (!m_reading)
        return;
    m_reader.Wait();
    m_reading = false;
}
