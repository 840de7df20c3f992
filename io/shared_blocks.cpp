/*
 * Serves numbered blocks from one stream, doing the read, the numbering and the count under a
 * single lock so that the three agree whichever thread asks.
 */
#include "io/shared_blocks.h"

#include "io/stream_io.h"

SharedBlocks::SharedBlocks(wxInputStream* stream, wxUint64 limit)
    : m_stream(stream), m_limit(limit), m_total(0), m_blocks(0), m_ended(false), m_failed(false)
{
}

size_t SharedBlocks::Next(wxUint8* into, size_t size, wxUint64& number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ended || m_failed || m_total == m_limit)
        return 0;
    // With a limit of 100 and 64 bytes read, a request for 64 is cut to 36.
    if (size > m_limit - m_total)
        size = size_t(m_limit - m_total);
    const size_t got = ReadBlock(m_stream, into, size, m_failed);
    // An empty read without a failure is the end of the stream; later calls then return before
    // touching it again.
    m_ended = got == 0 && !m_failed;
    m_total += got;
    if (got != 0)
        number = m_blocks++;
    return got;
}

wxUint64 SharedBlocks::Total()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_total;
}

bool SharedBlocks::Failed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}
