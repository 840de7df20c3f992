/*
 * Joins bit runs that start mid-byte into whole bytes: each Append merges the byte held back by
 * the one before and keeps its own unfinished last byte, which Finish writes.
 */
#include "blocks/ordered_output.h"

namespace golomb::detail
{

OrderedOutput::OrderedOutput(golomb::Sink* sink)
    : m_sink(sink), m_pending(0), m_pendingCount(0), m_written(0)
{
}

void OrderedOutput::Restart(golomb::Sink* sink)
{
    m_sink = sink;
    m_pending = 0;
    m_pendingCount = 0;
    m_written = 0;
}

bool OrderedOutput::Append(uint8_t* data, uint64_t bits)
{
    if (m_pendingCount > 0)
        data[0] |= m_pending;
    const size_t whole = size_t(bits / 8);
    m_pendingCount = int(bits % 8);
    // For 19 bits, two bytes are written and data[2] is kept; for 16, data[2] may not exist, so it
    // isn't read.
    m_pending = m_pendingCount == 0 ? 0 : data[whole];
    if (whole == 0)
        return true;
    if (!m_sink->Write(data, whole))
        return false;
    m_written += whole;
    return true;
}

bool OrderedOutput::Finish()
{
    if (m_pendingCount == 0)
        return true;
    m_pendingCount = 0;
    if (!m_sink->Write(&m_pending, 1))
        return false;
    ++m_written;
    return true;
}

} // namespace golomb::detail
