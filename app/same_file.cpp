/*
 * Compares files by device and inode number together, since an inode number is unique only within
 * one file system. Links are followed, and a failed stat gives false.
 */
#include "app/same_file.h"

#include <sys/stat.h>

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
