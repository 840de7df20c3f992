#include "app/golomb/descriptor_source.h"

#include "app/common/descriptor_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

DescriptorSource::DescriptorSource(int fd, const struct stat* opened)
    : m_fd(fd), m_regular(false), m_size(0), m_start(0), m_ended(false), m_errno(0)
{
    struct stat info;
    if (opened)
        info = *opened;
    m_regular = (opened || fstat(fd, &info) == 0) && S_ISREG(info.st_mode);
    m_size = m_regular ? int64_t(info.st_size) : 0;
    if (m_regular)
        m_start = opened ? 0 : lseek(fd, 0, SEEK_CUR);
    // A regular file whose offset cannot be told is read as a pipe.
    m_regular = m_regular && m_start >= 0;
    m_start = m_regular ? m_start : 0;
}

size_t DescriptorSource::Read(uint8_t* into, size_t size)
{
    if (m_errno != 0 || m_ended)
        return 0;
    // Only a read that returns nothing ends the input. The size the file
    // reported when it was opened says nothing of that: /proc and /sys
    // report 0 or a guess, a FUSE file what its server likes, and any file
    // may grow. Bytes appended later make the file differ from its status,
    // which --rm checks.
    const size_t got = ReadAll(m_fd, into, size, m_errno);
    // A read that returned nothing ends a pipe or a terminal too: the
    // next stream's try must not wait for more typing.
    m_ended = got < size && m_errno == 0;
    return got;
}

bool DescriptorSource::Rewind()
{
    if (!m_regular || lseek(m_fd, m_start, SEEK_SET) != m_start)
        return false;
    m_ended = false;
    return true;
}

int64_t DescriptorSource::Length() const
{
    return m_regular ? std::max<int64_t>(0, m_size - m_start) : -1;
}
