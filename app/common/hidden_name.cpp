#include "app/common/hidden_name.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>

#include <cerrno>

namespace
{
const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const size_t kRandomCharacters = 12;
// A taken name is a collision at 62^12 to one, or someone creating names
// in a loop: either way a few tries settle it.
const int kTries = 16;

bool RandomCharacters(std::string& into)
{
    unsigned char bytes[kRandomCharacters];
    size_t got = 0;
    while (got < sizeof bytes)
    {
        const ssize_t now = getrandom(bytes + got, sizeof bytes - got, 0);
        if (now < 0 && errno == EINTR)
            continue;
        if (now <= 0)
            return false;
        got += size_t(now);
    }
    into.clear();
    // A byte modulo 62 favours the first eight letters slightly; twelve of
    // them still leave about 70 bits to guess.
    for (const unsigned char byte : bytes)
        into += kLetters[byte % (sizeof kLetters - 1)];
    return true;
}
} // namespace

int CreateHidden(int dir, const std::string& directory, const std::string& base, std::string& name)
{
    // The temporary must be able to exist wherever the output can: of a
    // name near the longest a directory takes, it keeps only the start.
    const std::string start = base.substr(0, NAME_MAX - 2 - kRandomCharacters);
    std::string random;
    for (int tries = 0; tries < kTries; ++tries)
    {
        if (!RandomCharacters(random))
            return -1;
        name = directory + "." + start + "." + random;
        const int fd =
            openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
