#include "app/golomb/safe_output.h"

#include "app/common/descriptor_io.h"
#include "app/common/file_kinds.h"
#include "app/common/interruption.h"
#include "app/common/unnamed_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
// A name beside `path` that no file has: the pattern filled as mkostemp
// fills it.
std::vector<char> TemporaryPattern(const std::string& directory, const std::string& base)
{
    // The temporary must be able to exist wherever the output can: of a
    // name near the longest a directory takes, it keeps only the start.
    const std::string suffix = ".XXXXXX";
    const std::string pattern =
        directory + "." + base.substr(0, NAME_MAX - 1 - suffix.size()) + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return name;
}
} // namespace

SafeOutput::SafeOutput(const std::string& path, bool replace)
    : m_path(path), m_replace(replace), m_fd(path.empty() ? STDOUT_FILENO : -1), m_inPlace(false),
      m_unnamed(false), m_errno(0), m_written(0)
{
}

bool SafeOutput::Open(std::string& error)
{
    if (m_path.empty())
        return true;
    if (WrittenInPlace(m_path))
    {
        m_inPlace = true;
        m_fd = open(m_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0)
            error = std::strerror(errno);
        return m_fd >= 0;
    }
    const size_t slash = m_path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : m_path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    // Found now, not after the whole input was read. Linux file systems take
    // names of NAME_MAX bytes; asking the directory's would cost a call.
    if (base.size() > NAME_MAX)
    {
        error = std::strerror(ENAMETOOLONG);
        return false;
    }
    m_fd =
        open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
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
    return OpenNamedTemporary(directory, base, error);
}

bool SafeOutput::OpenNamedTemporary(const std::string& directory, const std::string& base,
                                    std::string& error)
{
    std::vector<char> name = TemporaryPattern(directory, base);
    const InterruptionsHeld held;
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    m_temporary = name.data();
    RemoveOnInterruption(m_temporary.c_str());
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
    // Set-user and set-group bits never pass on: the output is not the
    // program its input may have been, and gzip, xz and zstd drop them too.
    if (done && like)
    {
        // The output goes to the input's owner and group where the caller
        // may give it them (root always may).
        // A caller who may not is left the owner.
        (void)!fchown(m_fd, like->st_uid, like->st_gid);
        const struct timespec times[2] = {like->st_atim, like->st_mtim};
        done = fchmod(m_fd, like->st_mode & 01777) == 0 && futimens(m_fd, times) == 0;
    }
    else if (done)
    {
        // A new file as any other program would make it.
        const mode_t mask = umask(0);
        umask(mask);
        done = fchmod(m_fd, 0666 & ~mask) == 0;
    }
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
    int failure = 0;
    if (m_unnamed)
    {
        failure = LinkUnnamed(m_path);
        if (failure == EEXIST && m_replace)
            failure = ReplaceWithUnnamed();
    }
    else if (m_replace)
        failure = rename(m_temporary.c_str(), m_path.c_str()) == 0 ? 0 : errno;
    else
    {
        failure = renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_path.c_str(),
                            RENAME_NOREPLACE) == 0
                      ? 0
                      : errno;
        // File systems without the flag: a link refuses a taken name too.
        if (failure == EINVAL || failure == ENOSYS)
            failure = link(m_temporary.c_str(), m_path.c_str()) == 0 ? 0 : errno;
        if (failure == 0)
            unlink(m_temporary.c_str());
    }
    if (failure == 0)
    {
        RemoveOnInterruption(nullptr);
        m_temporary.clear();
        m_linking.clear();
    }
    return failure;
}

int SafeOutput::ReplaceWithUnnamed()
{
    // A link cannot replace a name: the file takes a hidden name of its own
    // first, and that replaces the old one in one step.
    std::vector<char> name = TemporaryPattern(m_path.substr(0, m_path.rfind('/') + 1),
                                              m_path.substr(m_path.rfind('/') + 1));
    const size_t xs = std::strlen(name.data()) - 6;
    int failure;
    do
    {
        for (size_t at = xs; name[at] != '\0'; ++at)
            name[at] = "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        failure = LinkUnnamed(name.data());
    } while (failure == EEXIST);
    if (failure != 0)
        return failure;
    m_linking = name.data();
    RemoveOnInterruption(m_linking.c_str());
    // Exchanged, the old file takes the hidden name and is removed there.
    // ext4 makes a rename over a file write the new file out first, to keep
    // its content through a crash; that costs more than the whole restore
    // of a small file, and a new name (without -f) has no such guard either.
    if (renameat2(AT_FDCWD, name.data(), AT_FDCWD, m_path.c_str(), RENAME_EXCHANGE) != 0)
        return rename(name.data(), m_path.c_str()) == 0 ? 0 : errno;
    if (unlink(name.data()) == 0)
        return 0;
    // A directory (EISDIR) is never replaced: it goes back to its name.
    const int refused = errno;
    if (renameat2(AT_FDCWD, name.data(), AT_FDCWD, m_path.c_str(), RENAME_EXCHANGE) != 0)
        return errno;
    return refused;
}

int SafeOutput::LinkUnnamed(const std::string& name)
{
    // Through /proc any caller may link the file; AT_EMPTY_PATH needs a
    // privilege, and serves where /proc is not mounted.
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT || access("/proc/self/fd", F_OK) == 0)
        return errno;
    return linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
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
    RemoveOnInterruption(nullptr);
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
    if (!m_linking.empty())
        unlink(m_linking.c_str());
    m_temporary.clear();
    m_linking.clear();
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
