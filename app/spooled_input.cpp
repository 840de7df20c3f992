/*
 * Passes a one-time source through while copying it to a temporary file, then serves reads from
 * that copy after a seek to the start. OnSysRead picks ReadSource or ReadCopy by m_replaying and
 * turns their result into the stream's error state. Once m_copyFailed is set it stays set, and
 * both reads and seeks fail from then on.
 */
#include "app/spooled_input.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace
{
// An open file in `directory` that has no name.
int OpenUnnamed(const std::string& directory)
{
    // Only errors that can mean O_TMPFILE is unsupported lead to the named fallback; others, such
    // as a missing directory, are returned at once.
    const int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // File systems without O_TMPFILE: name the file only for the moment it
    // takes to remove the name again.
    std::string pattern = directory + "/golomb-spool-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        unlink(name.data());
    return named;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t wrote = write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a failure, so the loop cannot spin.
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= size_t(wrote);
    }
    return true;
}
} // namespace

bool Rereadable(FileInputStream& input)
{
    const int kProcMagic = 0x9FA0;
    const int kSysfsMagic = 0x62656572;
    struct stat info;
    struct statfs system;
    const int fd = input.GetFile()->fd();
    // An empty regular file is turned away too, because its size is 0.
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
           fstatfs(fd, &system) == 0 && system.f_type != kProcMagic && system.f_type != kSysfsMagic;
}

std::string TemporaryDirectory()
{
    const char* const directory = getenv("TMPDIR");
    return directory && *directory ? directory : "/tmp";
}

// m_copyFailed is computed from m_copy, so m_copy must stay declared before it in the class.
SpooledInputStream::SpooledInputStream(wxInputStream& source, const std::string& directory)
    : m_source(source), m_copy(OpenUnnamed(directory)), m_replaying(false),
      m_copyFailed(m_copy < 0), m_position(0)
{
}

SpooledInputStream::~SpooledInputStream()
{
    if (m_copy >= 0)
        close(m_copy);
}

size_t SpooledInputStream::OnSysRead(void* buffer, size_t size)
{
    const size_t got = m_copyFailed  ? 0
                       : m_replaying ? ReadCopy(buffer, size)
                                     : ReadSource(buffer, size);
    if (got == 0 && m_lasterror == wxSTREAM_NO_ERROR)
        m_lasterror = wxSTREAM_EOF;
    // Overrides the end-of-file set above: a failed copy also yields 0 bytes, and would otherwise
    // pass for a complete input.
    if (m_copyFailed)
        m_lasterror = wxSTREAM_READ_ERROR;
    m_position += wxFileOffset(got);
    return got;
}

size_t SpooledInputStream::ReadSource(void* buffer, size_t size)
{
    m_source.Read(buffer, size);
    const size_t got = m_source.LastRead();
    if (got == 0 && m_source.GetLastError() == wxSTREAM_READ_ERROR)
        m_lasterror = wxSTREAM_READ_ERROR;
    // Bytes are handed out only once they are in the copy, so a replay has everything the first
    // pass delivered.
    if (!WriteAll(m_copy, static_cast<const char*>(buffer), got))
    {
        m_copyFailed = true;
        return 0;
    }
    return got;
}

size_t SpooledInputStream::ReadCopy(void* buffer, size_t size)
{
    for (;;)
    {
        const ssize_t got = read(m_copy, buffer, size);
        if (got >= 0)
            return size_t(got);
        if (errno != EINTR)
        {
            m_lasterror = wxSTREAM_READ_ERROR;
            return 0;
        }
    }
}

wxFileOffset SpooledInputStream::OnSysSeek(wxFileOffset position, wxSeekMode mode)
{
    // The source is not read again after this, so the first pass must reach its end for the replay
    // to be complete.
    if (position != 0 || mode != wxFromStart || m_copyFailed || lseek(m_copy, 0, SEEK_SET) != 0)
        return wxInvalidOffset;
    m_replaying = true;
    m_position = 0;
    return 0;
}
