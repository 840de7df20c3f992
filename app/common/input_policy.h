#pragma once

#include "app/common/file_at.h"

#include <sys/stat.h>

#include <string>

// What an input is and what may be done with it, for both programs: whether
// it is read at all, whether it can be read twice, whether it may be removed.

// True for a character or block device: it may never end, so it is read
// only when asked.
bool IsDevice(const struct stat& info);

// Whether a second read of the open file gives the same bytes: a regular
// file, but not a pseudo-file of /proc or /sys, which may change from one
// read to the next. Its size decides nothing here: a file of 0 bytes is read
// twice like any other (a size is not where a file ends; every read goes on
// until the system says so, and the encoder checks its second pass against
// the first). `opened` is the file's status as the caller has it.
bool Rereadable(int fd, const struct stat& opened);

// Why --rm must keep the input `file`, read through `fd` whose status was
// `opened` when it was opened, or empty when it may go. The name is asked
// through the directory it was opened in, so a directory swapped meanwhile
// cannot make another file look like the input. When the name leads nowhere
// any more, the system's reason is returned and `failed` set.
std::string RemovalRefusal(const FileAt& file, int fd, const struct stat& opened, bool force,
                           const char* doing, bool& failed);

// Removes the input `file` if its name still leads to the file `fd` reads,
// checked just before; empty when it was removed, else the reason it was
// not, with `failed` set when a system call failed.
std::string RemoveInput(const FileAt& file, int fd, bool& failed);
