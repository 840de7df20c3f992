#pragma once

#include <string>

// Makes a new file, for reading and writing, under a hidden name in the directory
// `directory` (a path ending in '/', or empty) of `dir`: "." then the start
// of `base` then "." and random characters from the system's generator, so
// that no other process can guess the name in advance. O_EXCL makes sure the
// file is new. Returns the descriptor, with the name relative to `dir` in
// `name`, or -1 with errno set.
int CreateHidden(int dir, const std::string& directory, const std::string& base, std::string& name);
