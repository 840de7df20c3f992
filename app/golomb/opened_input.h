#pragma once

#include "app/common/file_at.h"

#include <sys/stat.h>

// An input as one file job holds it open: a named file, or standard input
// ("-"). A file found by walking a tree is opened without following a
// symbolic link and must still be a regular file: anything else came in
// after it was listed.
struct OpenedInput
{
    OpenedInput(const FileAt& file, bool walked);
    ~OpenedInput();
    OpenedInput(const OpenedInput&) = delete;
    OpenedInput& operator=(const OpenedInput&) = delete;

    // The permission bits, owner and times an output takes: a named regular
    // file's.
    const struct stat* Like() const { return regular && !standard ? &info : nullptr; }

    bool standard;    // standard input
    int fd;           // -1 when the file could not be opened
    int error;        // why it could not
    struct stat info; // when it was opened
    bool regular;
};
