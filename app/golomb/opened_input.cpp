#include "app/golomb/opened_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

OpenedInput::OpenedInput(const FileAt& file, bool walked)
    : standard(file.name == "-"), fd(-1), error(0), info(), regular(false)
{
    // O_NONBLOCK keeps a FIFO swapped into a tree from holding the walk;
    // a regular file reads as it would without it.
    const int follow = walked ? O_NOFOLLOW | O_NONBLOCK : 0;
    fd = standard ? STDIN_FILENO
                  : openat(file.dir, file.name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | follow);
    error = fd < 0 ? errno : 0;
    if (fd >= 0 && fstat(fd, &info) != 0)
        error = errno;
    regular = error == 0 && S_ISREG(info.st_mode);
}

OpenedInput::~OpenedInput()
{
    if (fd > STDERR_FILENO)
        close(fd);
}
