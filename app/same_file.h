#pragma once

// True when both paths name one existing file, however each is spelt: a
// run that truncated its output would otherwise destroy its input.
bool SameFile(const char* first, const char* second);

// True when `path` names the file that descriptor `fd` refers to.
bool NamesDescriptor(const char* path, int fd);
