#pragma once

#include <sys/stat.h>

#include <string>

// What kind of file a name or a descriptor stands for, as every program's
// decisions about reading, writing and removing files need to know.

// True when both paths name one existing file, however each is spelt: a
// run that truncated its output would otherwise destroy its input.
bool SameFile(const char* first, const char* second);

// True when `path` names the file that descriptor `fd` refers to.
bool NamesDescriptor(const char* path, int fd);

// True when `path` names an existing entry that is neither a regular file
// nor a directory, such as /dev/null or a FIFO: an output there is written
// where it stands, since putting a file in its place would destroy it (the
// device node itself, when run as root).
bool WrittenInPlace(const std::string& path);

// True for an output that is written into with no -f: a character device
// such as /dev/null, or a FIFO. A block device holds data of its own, and
// needs -f like any existing file.
bool WrittenWithoutForce(const std::string& path);

// True for a character or block device.
bool IsDevice(const struct stat& info);

// Whether a second read of the open file gives the same bytes: a regular file
// of known size. Pseudo-files of /proc and /sys report no size, or a size
// that is not their content, and may change from one read to the next.
// `opened`, when given, is the file's status as the caller has it.
bool Rereadable(int fd, const struct stat* opened = nullptr);
