#pragma once

#include <string>

// Opens a new file in `directory` that has no name, for reading and
// writing, so that nothing is left behind however the process ends, even
// by SIGKILL. File systems without O_TMPFILE get a file whose name is
// removed at once. -1 with errno set when it cannot be made.
int OpenUnnamed(const std::string& directory);

// Where temporary files go: $TMPDIR, else /tmp.
std::string TemporaryDirectory();
