#include "app/common/input_policy.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
bool SameTime(const struct timespec& one, const struct timespec& other)
{
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}
} // namespace

bool IsDevice(const struct stat& info)
{
    return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode);
}

bool Rereadable(int fd, const struct stat& opened)
{
    const int kProcMagic = 0x9FA0;
    const int kSysfsMagic = 0x62656572;
    if (!S_ISREG(opened.st_mode))
        return false;
    // Files of one run mostly share a file system: its kind is asked once
    // for each in a row, not once a file.
    static dev_t lastDevice;
    static bool lastAnswer = false;
    static bool asked = false;
    if (asked && opened.st_dev == lastDevice)
        return lastAnswer;
    struct statfs system;
    if (fstatfs(fd, &system) != 0)
        return false;
    asked = true;
    lastDevice = opened.st_dev;
    lastAnswer = system.f_type != kProcMagic && system.f_type != kSysfsMagic;
    return lastAnswer;
}

std::string RemovalRefusal(const FileAt& file, int fd, const struct stat& opened, bool force,
                           const char* doing, bool& failed)
{
    failed = false;
    struct stat named;
    if (fstatat(file.dir, file.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    {
        failed = true;
        return std::strerror(errno);
    }
    if (S_ISLNK(named.st_mode))
        return force ? "" : "is a symbolic link -- not removed";
    if (!S_ISREG(named.st_mode))
        return "is not a regular file -- not removed";
    struct stat now;
    if (fstat(fd, &now) != 0)
    {
        failed = true;
        return std::strerror(errno);
    }
    // What the output holds was read from this file: if it grew or changed,
    // or the name now stands for another file, the difference is kept only
    // in the input.
    if (!SameInode(named, now) || now.st_size != opened.st_size ||
        !SameTime(now.st_mtim, opened.st_mtim))
        return std::string("changed while it was being ") + doing + " -- not removed";
    if (named.st_nlink > 1 && !force)
    {
        const unsigned long others = named.st_nlink - 1;
        return "has " + std::to_string(others) + " other link" + (others == 1 ? "" : "s") +
               " -- not removed";
    }
    return "";
}

std::string RemoveInput(const FileAt& file, int fd, bool& failed)
{
    failed = false;
    struct stat named;
    struct stat now;
    if (fstatat(file.dir, file.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstat(fd, &now) != 0)
    {
        failed = true;
        return std::strerror(errno);
    }
    // A symbolic link removed with -f is the link itself; any other name
    // must still be the file that was read.
    if (!S_ISLNK(named.st_mode) && !SameInode(named, now))
        return "changed while it was being removed -- not removed";
    if (unlinkat(file.dir, file.name.c_str(), 0) == 0)
        return "";
    failed = true;
    return std::strerror(errno);
}
