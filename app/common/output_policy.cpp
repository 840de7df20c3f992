#include "app/common/output_policy.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
// A name that can only be a directory's, whether or not one exists.
bool SpeltAsDirectory(const std::string& name)
{
    const std::string base = BasePart(name);
    return base.empty() || base == "." || base == "..";
}
} // namespace

bool SameAsInput(int inputFd, const FileAt& output)
{
    struct stat input;
    struct stat named;
    return fstatat(output.dir, output.name.c_str(), &named, 0) == 0 &&
           fstat(inputFd, &input) == 0 && SameInode(input, named);
}

bool NamesDescriptor(const char* path, int fd)
{
    FileAt named;
    named.name = path;
    return SameAsInput(fd, named);
}

OutputRefused RefuseOutput(int inputFd, const FileAt& output, bool force)
{
    struct stat entry;
    if (fstatat(output.dir, output.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return SpeltAsDirectory(output.name) ? OutputRefused::Directory : OutputRefused::None;
    struct stat target;
    const bool leads = fstatat(output.dir, output.name.c_str(), &target, 0) == 0;
    if (leads && S_ISDIR(target.st_mode))
        return OutputRefused::Directory;
    if (leads && SameAsInput(inputFd, output))
        return OutputRefused::SameAsInput;
    if (force || (leads && (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode))))
        return OutputRefused::None;
    return OutputRefused::Exists;
}

const char* RefusalText(OutputRefused refused)
{
    switch (refused)
    {
    case OutputRefused::SameAsInput:
        return "input and output are the same file";
    case OutputRefused::Directory:
        return std::strerror(EISDIR);
    case OutputRefused::Exists:
        return "already exists; not overwritten";
    default:
        return "";
    }
}

bool WrittenInPlace(const FileAt& output)
{
    struct stat info;
    return fstatat(output.dir, output.name.c_str(), &info, 0) == 0 && !S_ISREG(info.st_mode) &&
           !S_ISDIR(info.st_mode);
}

bool GiveAttributes(int fd, const struct stat& like)
{
    // Only root may give a file away; a caller who may not keeps it, and
    // had read the input anyway.
    if (like.st_uid != geteuid())
        (void)!fchown(fd, like.st_uid, gid_t(-1));
    mode_t mode = like.st_mode & 0777;
    if (fchown(fd, uid_t(-1), like.st_gid) != 0)
    {
        // The file stays in the caller's group, which the input did not
        // let in: group and others may then do only what both could.
        const mode_t both = ((like.st_mode & 0070) >> 3) & (like.st_mode & 0007);
        mode = (like.st_mode & 0700) | (both << 3) | both;
    }
    const struct timespec times[2] = {like.st_atim, like.st_mtim};
    return fchmod(fd, mode) == 0 && futimens(fd, times) == 0;
}

bool GiveDefaultMode(int fd)
{
    const mode_t mask = umask(0);
    umask(mask);
    return fchmod(fd, 0666 & ~mask) == 0;
}
