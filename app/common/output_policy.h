#pragma once

#include "app/common/file_at.h"

#include <sys/stat.h>

// What may be written where, for both programs: never the input, never a
// directory, never an existing file without -f; and the owner, group and
// permission bits a new file takes.

// True when the output `output` is the file `inputFd` reads, however either
// is named: by path, through a link, or as the file behind standard input.
bool SameAsInput(int inputFd, const FileAt& output);

// True when `path` names the file that descriptor `fd` refers to.
bool NamesDescriptor(const char* path, int fd);

// Why an output may not be written, if it may not.
enum class OutputRefused
{
    None,
    SameAsInput, // "input and output are the same file"
    Directory,   // a directory however it is spelt: "d", "d/", "d/.", "."
    Exists       // an existing name, without -f
};

// Whether `output` may be written for the input `inputFd`. A character
// device or a FIFO is written into, never replaced, so it needs no `force`.
OutputRefused RefuseOutput(int inputFd, const FileAt& output, bool force);

// The message for a refusal, as both programs word it after the name.
const char* RefusalText(OutputRefused refused);

// True when `output` names an existing entry that is neither a regular file
// nor a directory, such as /dev/null or a FIFO: it is written where it
// stands, since putting a file in its place would destroy it (the device
// node itself, when run as root).
bool WrittenInPlace(const FileAt& output);

// Gives the new file `fd` the owner, group, permission bits and times of
// `like`, as gzip, xz and zstd do: the owner and the group each where the
// caller may give them, and where the group cannot be given, group and
// others keep only what both were allowed, so that no one gains access the
// input did not give them. Never a set-user or set-group bit. False with
// errno set when the bits or the times could not be set.
bool GiveAttributes(int fd, const struct stat& like);

// Gives a new file with no input to copy from the bits any program's new
// file takes: 0666 less the umask.
bool GiveDefaultMode(int fd);
