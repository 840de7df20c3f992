#include "app/safe_output.h"

#include "app/interruption.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

bool WrittenInPlace(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

SafeOutput::SafeOutput() : m_fd(STDOUT_FILENO), m_inPlace(false), m_errno(0), m_written(0) {}

SafeOutput::SafeOutput(const std::string& path)
    : m_path(path), m_fd(-1), m_inPlace(false), m_errno(0), m_written(0)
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
    // The temporary must be able to exist wherever the output can: of a
    // name near the longest a directory takes, it keeps only the start.
    const std::string suffix = ".XXXXXX";
    std::string pattern = directory + "." + base.substr(0, NAME_MAX - 1 - suffix.size()) + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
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
    while (size > 0 && m_errno == 0)
    {
        const ssize_t wrote = write(m_fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            m_errno = wrote < 0 ? errno : ENOSPC;
            break;
        }
        data += wrote;
        size -= size_t(wrote);
        m_written += uint64_t(wrote);
    }
    return m_errno == 0;
}

bool SafeOutput::Commit(const struct stat* like, bool sync, std::string& error)
{
    if (m_temporary.empty())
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
    if (done && like)
    {
        // The output goes to the input's owner and group where the caller
        // may give it them (root always may). Where it may not, it keeps
        // no set-user or set-group bit: the bit would then run the file as
        // the caller, root included, and not as the input's owner.
        mode_t mode = like->st_mode & 07777;
        if (fchown(m_fd, like->st_uid, like->st_gid) != 0)
            mode &= ~mode_t(S_ISUID | S_ISGID);
        const struct timespec times[2] = {like->st_atim, like->st_mtim};
        done = fchmod(m_fd, mode) == 0 && futimens(m_fd, times) == 0;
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
    if (close(m_fd) != 0 && done)
    {
        done = false;
        failure = errno;
    }
    m_fd = -1;
    if (done && rename(m_temporary.c_str(), m_path.c_str()) != 0)
    {
        done = false;
        failure = errno;
    }
    if (!done)
    {
        error = std::strerror(failure);
        Abandon();
        return false;
    }
    RemoveOnInterruption(nullptr);
    m_temporary.clear();
    return true;
}

void SafeOutput::Abandon()
{
    CloseInPlace();
    if (m_temporary.empty())
        return;
    RemoveOnInterruption(nullptr);
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    unlink(m_temporary.c_str());
    m_temporary.clear();
}

int SafeOutput::CloseInPlace()
{
    if (!m_inPlace || m_fd < 0)
        return 0;
    const int result = close(m_fd) == 0 ? 0 : errno;
    m_fd = -1;
    return result;
}
