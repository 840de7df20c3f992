/*
 * Hands out consecutive blocks of one source under a single mutex, so numbers and offsets follow
 * reading order whichever thread asks. Next lends memory in place where it can and otherwise fills
 * the caller's buffer. End and failure are remembered, and later calls then give 0 bytes until
 * Restart.
 */
#include "blocks/shared_blocks.h"

#include "blocks/memory_source.h"

#include <algorithm>

namespace golomb::detail
{

SharedBlocks::SharedBlocks(golomb::Source* source, uint64_t limit)
    : m_source(source), m_memory(dynamic_cast<MemorySource*>(source)), m_limit(limit), m_total(0),
      m_blocks(0), m_ended(false), m_failed(false)
{
}

const uint8_t* SharedBlocks::Next(uint8_t* into, size_t size, size_t margin, size_t& got,
                                  uint64_t& number, uint64_t* offset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    got = 0;
    if (m_ended || m_failed || m_total == m_limit)
        return into;
    // With a limit of 100 and 90 bytes read, a request for 64 becomes 10.
    if (size > m_limit - m_total)
        size = size_t(m_limit - m_total);
    // A null result has taken nothing and left `got` at 0, so the copying path starts from the
    // same position.
    const uint8_t* const inPlace = m_memory ? m_memory->ReadInPlace(size, margin, got) : nullptr;
    if (inPlace)
    {
        m_total += got;
        number = m_blocks++;
        if (offset)
            *offset = m_total - got;
        return inPlace;
    }
    // A block is read whole, however little each Read brings: what the
    // coders keep a block then does not grow with the number of reads.
    try
    {
        while (got < size && !m_failed && !m_ended)
        {
            const size_t now = m_source->Read(into + got, size - got);
            m_failed = m_source->Failed();
            // Zero bytes without a failure mean the end; bytes that came before either one are
            // still handed out as a short block.
            m_ended = now == 0 && !m_failed;
            got += now;
        }
    }
    catch (...)
    {
        // The other threads stop reading too.
        m_failed = true;
        throw;
    }
    m_ended = m_ended || (got == 0 && !m_failed);
    m_total += got;
    // An empty result uses up no number and leaves `number` as it was, so the numbering has no
    // gaps.
    if (got != 0)
        number = m_blocks++;
    if (offset)
        *offset = m_total - got;
    return into;
}

const uint8_t* SharedBlocks::Upcoming(size_t size, size_t& count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    count = 0;
    if (!m_memory || m_total == m_limit)
        return nullptr;
    return m_memory->Ahead(std::min<uint64_t>(size, m_limit - m_total), count);
}

void SharedBlocks::Restart(golomb::Source* source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_source = source;
    // Looked up again because the new source may be of another kind; m_limit carries over.
    m_memory = dynamic_cast<MemorySource*>(source);
    m_total = 0;
    m_blocks = 0;
    m_ended = false;
    m_failed = false;
}

uint64_t SharedBlocks::Total()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_total;
}

bool SharedBlocks::Failed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

} // namespace golomb::detail
