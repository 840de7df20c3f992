/*
 * Until Rewind, reads come from the source and are copied on the way; after it, they come from the
 * copy alone.
 */
#include "app/common/spooled_source.h"

#include "app/common/descriptor_io.h"
#include "app/common/unnamed_file.h"

#include <unistd.h>

#include <cerrno>

// m_copy is declared before m_copyErrno, so errno is tested after the open that set it.
SpooledSource::SpooledSource(golomb::Source& source, const std::string& directory)
    : m_source(source), m_copy(OpenUnnamed(directory)), m_replaying(false), m_readFailed(false),
      m_copyErrno(m_copy < 0 ? errno : 0)
{
}

SpooledSource::~SpooledSource()
{
    if (m_copy >= 0)
        close(m_copy);
}

size_t SpooledSource::Read(uint8_t* into, size_t size)
{
    if (Failed())
        return 0;
    if (!m_replaying)
    {
        const size_t got = m_source.Read(into, size);
        if (!WriteAll(m_copy, into, got))
        {
            // The bytes just read are withheld; Failed() tells this 0 from the end of input.
            m_copyErrno = errno;
            return 0;
        }
        return got;
    }
    int error = 0;
    const size_t got = ReadAll(m_copy, into, size, error);
    m_readFailed = error != 0;
    return got;
}

// Replays only what was read so far, so the first pass must reach the end.
bool SpooledSource::Rewind()
{
    if (Failed() || lseek(m_copy, 0, SEEK_SET) != 0)
        return false;
    m_replaying = true;
    return true;
}
