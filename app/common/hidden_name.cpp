#include "app/common/hidden_name.h"

#include "app/common/system_features.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>
#ifdef GOLOMB_HAVE_GETRANDOM
#include <sys/random.h>
#endif

#include <cerrno>

namespace
{
const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const size_t kRandomCharacters = 12;
// A taken name is a collision at 62^12 to one, or someone creating names
// in a loop: either way a few tries settle it.
const int kTries = 16;

// Reads `size` random bytes from the kernel; false when it gives none.
bool RandomBytes(unsigned char* bytes, size_t size)
{
#ifdef GOLOMB_HAVE_GETRANDOM
    const auto read = [](unsigned char* into, size_t count) { return getrandom(into, count, 0); };
#else
    const int device = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (device < 0)
        return false;
    const auto read = [device](unsigned char* into, size_t count)
    { return ::read(device, into, count); };
#endif
    size_t got = 0;
    while (got < size)
    {
        const ssize_t now = read(bytes + got, size - got);
        if (now < 0 && errno == EINTR)
            continue;
        if (now <= 0)
            break;
        got += size_t(now);
    }
#ifndef GOLOMB_HAVE_GETRANDOM
    close(device);
#endif
    return got == size;
}

bool RandomCharacters(std::string& into)
{
    unsigned char bytes[kRandomCharacters];
    if (!RandomBytes(bytes, sizeof bytes))
        return false;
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
