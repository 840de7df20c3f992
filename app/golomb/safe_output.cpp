#include "app/golomb/safe_output.h"

#include "app/common/descriptor_io.h"
#include "app/common/hidden_name.h"
#include "app/common/interruption.h"
#include "app/common/output_policy.h"
#include "app/common/system_features.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
// Another process may take the name between the removal of the old file
// and the link of the new one; -f then removes that one too, a few times.
const int kReplaceTries = 8;
} // namespace

SafeOutput::SafeOutput(const FileAt& path, bool replace)
    : m_path(path), m_replace(replace), m_fd(path.name.empty() ? STDOUT_FILENO : -1),
      m_inPlace(false), m_unnamed(false), m_errno(0), m_written(0)
{
}

bool SafeOutput::Open(std::string& error)
{
    if (m_path.name.empty())
        return true;
    if (WrittenInPlace(m_path))
    {
        m_inPlace = true;
        m_fd = openat(m_path.dir, m_path.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0)
            error = std::strerror(errno);
        return m_fd >= 0;
    }
    const std::string directory = DirectoryPart(m_path.name);
    const std::string base = BasePart(m_path.name);
    // Found now, not after the whole input was read. Linux file systems take
    // names of NAME_MAX bytes; asking the directory's would cost a call.
    if (base.size() > NAME_MAX)
    {
        error = std::strerror(ENAMETOOLONG);
        return false;
    }
#ifdef GOLOMB_HAVE_O_TMPFILE
    m_fd = openat(m_path.dir, directory.empty() ? "." : directory.c_str(),
                  O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd >= 0)
    {
        m_unnamed = true;
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    {
        error = std::strerror(errno);
        return false;
    }
#endif
    return OpenNamedTemporary(directory, base, error);
}

bool SafeOutput::OpenNamedTemporary(const std::string& directory, const std::string& base,
                                    std::string& error)
{
    const InterruptionsHeld held;
    m_fd = CreateHidden(m_path.dir, directory, base, m_temporary);
    if (m_fd < 0)
    {
        error = std::strerror(errno);
        m_temporary.clear();
        return false;
    }
    RemoveOnInterruption(m_path.dir, m_temporary.c_str());
    return true;
}
bool SafeOutput::Write(const uint8_t* data, size_t size)
{
    if (m_errno != 0)
        return false;
    if (m_gathered.size() + size > kGatherBytes && !Flush())
        return false;
    if (size < kGatherBytes)
    {
        if (m_gathered.capacity() == 0)
            m_gathered.reserve(kGatherBytes);
        m_gathered.insert(m_gathered.end(), data, data + size);
    }
    else if (!WriteAll(m_fd, data, size))
    {
        m_errno = errno;
        return false;
    }
    m_written += size;
    return true;
}

bool SafeOutput::Flush()
{
    if (m_errno == 0 && !m_gathered.empty() &&
        !WriteAll(m_fd, m_gathered.data(), m_gathered.size()))
        m_errno = errno;
    m_gathered.clear();
    return m_errno == 0;
}

bool SafeOutput::Commit(const struct stat* like, bool sync, std::string& error)
{
    Flush();
    if (!IsFile())
    {
        // Standard output stays open; a device opened by name is closed.
        const int closed = CloseInPlace();
        if (m_errno == 0)
            m_errno = closed;
        if (m_errno != 0)
            error = std::strerror(m_errno);
        return m_errno == 0;
    }
    bool done = m_errno == 0;
    int failure = m_errno;
    if (done)
        done = like ? GiveAttributes(m_fd, *like) : GiveDefaultMode(m_fd);
    if (done && sync)
        done = fsync(m_fd) == 0;
    if (failure == 0 && !done)
        failure = errno;
    if (done)
        failure = Name();
    if (close(m_fd) != 0 && failure == 0)
        failure = errno;
    m_fd = -1;
    if (failure != 0)
    {
        error = failure == EEXIST ? "already exists; not overwritten" : std::strerror(failure);
        Abandon();
        return false;
    }
    m_unnamed = false;
    return true;
}

int SafeOutput::Name()
{
    const InterruptionsHeld held;
    const int dir = m_path.dir;
    const char* const name = m_path.name.c_str();
    int failure = 0;
    if (m_unnamed)
    {
        failure = LinkUnnamed();
        if (failure == EEXIST && m_replace)
            failure = ReplaceWithUnnamed();
    }
    else if (m_replace)
        failure = renameat(dir, m_temporary.c_str(), dir, name) == 0 ? 0 : errno;
    else
    {
#ifdef GOLOMB_HAVE_RENAMEAT2
        failure = renameat2(dir, m_temporary.c_str(), dir, name, RENAME_NOREPLACE) == 0 ? 0 : errno;
#else
        failure = ENOSYS;
#endif
        // File systems without the flag: a link refuses a taken name too.
        if (failure == EINVAL || failure == ENOSYS)
        {
            failure = linkat(dir, m_temporary.c_str(), dir, name, 0) == 0 ? 0 : errno;
            if (failure == 0)
                unlinkat(dir, m_temporary.c_str(), 0);
        }
    }
    if (failure == 0)
    {
        RemoveOnInterruption(AT_FDCWD, nullptr);
        m_temporary.clear();
    }
    return failure;
}

int SafeOutput::ReplaceWithUnnamed()
{
    // A link cannot replace a name, and a hidden name for the new file
    // would outlive a SIGKILL between its steps: the old name goes first,
    // and the file, still unnamed, takes it. Until then the name stands
    // empty, for two system calls, as with gzip and zstd. ext4 writes a
    // file out before a rename over another completes; a new link needs no
    // such wait.
    for (int tries = 0; tries < kReplaceTries; ++tries)
    {
        // A directory is never replaced: unlinkat refuses it (EISDIR).
        if (unlinkat(m_path.dir, m_path.name.c_str(), 0) != 0 && errno != ENOENT)
            return errno;
        const int failure = LinkUnnamed();
        if (failure != EEXIST)
            return failure;
    }
    return EEXIST;
}

int SafeOutput::LinkUnnamed()
{
    // Through /proc any caller may link the file; AT_EMPTY_PATH needs a
    // privilege, and serves where /proc is not mounted.
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    if (linkat(AT_FDCWD, self.c_str(), m_path.dir, m_path.name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT || access("/proc/self/fd", F_OK) == 0)
        return errno;
    return linkat(m_fd, "", m_path.dir, m_path.name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

void SafeOutput::Abandon()
{
    if (!IsFile())
    {
        // Bytes sent toward a pipe or a device were on their way: what a
        // failed stream decoded before its fault still reaches them.
        Flush();
        CloseInPlace();
        return;
    }
    RemoveOnInterruption(AT_FDCWD, nullptr);
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        unlinkat(m_path.dir, m_temporary.c_str(), 0);
    m_temporary.clear();
    m_unnamed = false;
}

int SafeOutput::CloseInPlace()
{
    if (!m_inPlace || m_fd < 0)
        return 0;
    const int result = close(m_fd) == 0 ? 0 : errno;
    m_fd = -1;
    return result;
}
