#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

// A file named relative to an open directory. The walk of a tree names each
// file by the descriptor of the directory it listed it in, so a directory
// renamed or swapped for a symbolic link meanwhile cannot lead a later step
// (opening, naming the output, removing the input) outside the tree. A name
// from the command line stands relative to the working directory as given.
struct FileAt
{
    int dir = AT_FDCWD;
    std::string name;  // relative to `dir`; slashes only with AT_FDCWD
    std::string shown; // the name as messages show it
};

// Whether two statuses are of one file, however each was reached.
inline bool SameInode(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The directory part of `name` up to its last slash ("" when none), and the
// rest: an output made beside `name` goes in the first.
inline std::string DirectoryPart(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

inline std::string BasePart(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}
