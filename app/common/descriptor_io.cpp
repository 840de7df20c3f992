/*
 * Turns partial and interrupted system calls into whole transfers; ReadAll is built on ReadSome,
 * and failures reach callers through `error` or errno.
 */
#include "app/common/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

size_t ReadSome(int fd, void* into, size_t size, int& error)
{
    for (;;)
    {
        const ssize_t now = read(fd, into, size);
        if (now >= 0)
            return size_t(now);
        if (errno != EINTR)
        {
            error = errno;
            return 0;
        }
    }
}

size_t ReadAll(int fd, void* into, size_t size, int& error)
{
    char* const to = static_cast<char*>(into);
    size_t got = 0;
    while (got < size)
    {
        const size_t now = ReadSome(fd, to + got, size - got, error);
        // Zero means end of input or failure; only `error`, which the caller must clear first,
        // tells them apart.
        if (now == 0)
            break;
        got += now;
    }
    return got;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* from = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t wrote = write(fd, from, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            // A write of 0 sets no errno, so callers would otherwise report a stale one.
            if (wrote == 0)
                errno = ENOSPC;
            return false;
        }
        from += wrote;
        size -= size_t(wrote);
    }
    return true;
}
