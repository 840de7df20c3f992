#include "app/common/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

bool GuardStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd)
    {
        if (fcntl(fd, F_GETFD) >= 0)
            continue;
        // The lowest free number is the one just found closed.
        const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened != fd)
            return false;
    }
    return true;
}
