#include "app/common/unnamed_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

int OpenUnnamed(const std::string& directory)
{
    const int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // The name exists only for the moment it takes to remove it again.
    std::string pattern = directory + "/.golomb-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        unlink(name.data());
    return named;
}

std::string TemporaryDirectory()
{
    const char* const directory = getenv("TMPDIR");
    return directory && *directory ? directory : "/tmp";
}
