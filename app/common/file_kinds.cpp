/*
 * Answers questions about files from their stat data, following symbolic links in paths. The path
 * checks return false when a stat call fails, so a missing name counts as no match. Rereadable
 * also asks which file system holds the file and remembers that answer between calls.
 */
#include "app/common/file_kinds.h"

#include <sys/vfs.h>

namespace
{
bool SameInode(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
} // namespace

bool SameFile(const char* first, const char* second)
{
    struct stat one;
    struct stat other;
    return stat(first, &one) == 0 && stat(second, &other) == 0 && SameInode(one, other);
}

bool NamesDescriptor(const char* path, int fd)
{
    struct stat named;
    struct stat opened;
    return stat(path, &named) == 0 && fstat(fd, &opened) == 0 && SameInode(named, opened);
}

bool WrittenInPlace(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool WrittenWithoutForce(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
}

bool IsDevice(const struct stat& info)
{
    return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode);
}

bool Rereadable(int fd, const struct stat* opened)
{
    const int kProcMagic = 0x9FA0;
    const int kSysfsMagic = 0x62656572;
    struct stat info;
    if (opened)
        info = *opened;
    else if (fstat(fd, &info) != 0)
        return false;
    // Checked before the remembered answer, which covers only the file system and not the file: an
    // empty file is refused even on a device that passed.
    if (!S_ISREG(info.st_mode) || info.st_size <= 0)
        return false;
    // Files of one run mostly share a file system: its kind is asked once
    // for each in a row, not once a file.
    static dev_t lastDevice;
    static bool lastAnswer = false;
    static bool asked = false;
    if (asked && info.st_dev == lastDevice)
        return lastAnswer;
    struct statfs system;
    // A failed query is not remembered, so a later file on that device is asked about afresh.
    if (fstatfs(fd, &system) != 0)
        return false;
    asked = true;
    lastDevice = info.st_dev;
    lastAnswer = system.f_type != kProcMagic && system.f_type != kSysfsMagic;
    return lastAnswer;
}
