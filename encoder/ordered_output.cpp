/*
 * Whole bytes of a block go straight to the stream, while a trailing partial byte is held until
 * the next Append or Finish.
 */
#include "encoder/ordered_output.h"

#include "io/stream_io.h"

OrderedOutput::OrderedOutput(wxOutputStream* stream)
    : m_stream(stream), m_pending(0), m_pendingCount(0), m_written(0)
{
}

bool OrderedOutput::Append(wxUint8* data, wxUint64 bits)
{
    if (m_pendingCount > 0)
        data[0] |= m_pending;
    const size_t whole = size_t(bits / 8);
    m_pendingCount = int(bits % 8);
    m_pending = m_pendingCount == 0 ? 0 : data[whole];
    if (whole == 0)
        return true;
    if (!WriteBlock(m_stream, data, whole))
        return false;
    m_written += whole;
    return true;
}

bool OrderedOutput::Finish()
{
    if (m_pendingCount == 0)
        return true;
    // Cleared before the write, so a second Finish writes nothing even after a failure.
    m_pendingCount = 0;
    if (!WriteBlock(m_stream, &m_pending, 1))
        return false;
    ++m_written;
    return true;
}
