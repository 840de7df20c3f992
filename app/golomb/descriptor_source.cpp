#include "app/golomb/descriptor_source.h"

#include "app/common/descriptor_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace
{
// The bytes a pipe's reader keeps of its latest reads. The decoder reads at
// most one block a buffer set past the end of a stream (three sets of
// 128 KiB); four times that leaves room to spare.
const size_t kRecentBytes = 2 << 20;
} // namespace

DescriptorSource::DescriptorSource(int fd, bool joinedStreams, const struct stat* opened)
    : m_fd(fd), m_regular(false), m_size(0), m_offset(0), m_ended(false), m_keepRecent(false),
      m_streamStart(0), m_streamRead(0), m_pendingAt(0), m_errno(0)
{
    struct stat info;
    if (opened)
        info = *opened;
    m_regular = (opened || fstat(fd, &info) == 0) && S_ISREG(info.st_mode);
    m_size = m_regular ? int64_t(info.st_size) : 0;
    if (m_regular)
        m_streamStart = opened ? 0 : lseek(fd, 0, SEEK_CUR);
    // A regular file whose offset cannot be told is read as a pipe.
    m_regular = m_regular && m_streamStart >= 0;
    m_streamStart = m_regular ? m_streamStart : 0;
    m_offset = m_streamStart;
    m_keepRecent = joinedStreams && !m_regular;
}

size_t DescriptorSource::ReadDescriptor(uint8_t* into, size_t size)
{
    if (m_errno != 0 || m_ended)
        return 0;
    // Only a read that returns nothing ends the input. The size the file
    // reported when it was opened says nothing of that: /proc and /sys
    // report 0 or a guess, a FUSE file what its server likes, and any file
    // may grow. Bytes appended later make the file differ from its status,
    // which --rm checks.
    const size_t got = ReadAll(m_fd, into, size, m_errno);
    m_offset += int64_t(got);
    m_ended = m_regular && got < size && m_errno == 0;
    return got;
}

size_t DescriptorSource::Read(uint8_t* into, size_t size)
{
    const size_t pending = std::min(size, m_pending.size() - m_pendingAt);
    std::copy(m_pending.begin() + m_pendingAt, m_pending.begin() + m_pendingAt + pending, into);
    m_pendingAt += pending;
    const size_t got = pending + ReadDescriptor(into + pending, size - pending);
    m_streamRead += got;
    if (m_keepRecent)
    {
        m_recent.insert(m_recent.end(), into, into + got);
        if (m_recent.size() > 2 * kRecentBytes)
            m_recent.erase(m_recent.begin(), m_recent.end() - kRecentBytes);
    }
    return got;
}

bool DescriptorSource::Rewind()
{
    if (!m_regular || lseek(m_fd, m_streamStart, SEEK_SET) != m_streamStart)
        return false;
    m_pending.clear();
    m_pendingAt = 0;
    m_streamRead = 0;
    m_offset = m_streamStart;
    m_ended = false;
    return true;
}

int64_t DescriptorSource::Length() const
{
    return m_regular ? std::max<int64_t>(0, m_size - m_streamStart) : -1;
}

bool DescriptorSource::NextStream(uint64_t streamBytes)
{
    if (m_errno != 0 || streamBytes > m_streamRead)
        return false;
    const uint64_t ahead = m_streamRead - streamBytes;
    // The stream took everything up to the end the reads found.
    if (m_regular && m_ended && ahead == 0)
        return false;
    if (m_regular)
    {
        m_streamStart += int64_t(streamBytes);
        if (!Rewind())
        {
            m_errno = errno;
            return false;
        }
    }
    else
    {
        // The bytes read past the stream's end are the latest handed out,
        // followed by those not handed out yet.
        if (ahead > m_recent.size())
        {
            m_errno = EIO;
            return false;
        }
        std::vector<uint8_t> next(m_recent.end() - ahead, m_recent.end());
        next.insert(next.end(), m_pending.begin() + m_pendingAt, m_pending.end());
        m_pending.swap(next);
        m_pendingAt = 0;
        m_recent.clear();
        m_streamRead = 0;
    }
    if (m_pending.size() > m_pendingAt)
        return true;
    // One byte read ahead tells whether another stream follows.
    uint8_t byte;
    if (ReadDescriptor(&byte, 1) != 1)
        return false;
    m_pending.assign(1, byte);
    m_pendingAt = 0;
    return true;
}
