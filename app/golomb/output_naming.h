#pragma once

#include "app/common/file_at.h"

#include <string>

// The name of a file's output beside it: compressing adds the suffix,
// restoring takes it off. A name that is the suffix alone (".gol",
// "t/.gol") has no name to restore to.

// True when the last part of `name` ends in `suffix` after at least one
// byte of its own.
bool HasSuffix(const std::string& name, const std::string& suffix);

// True when the last part of `name` ends in `suffix`, or is the suffix
// alone: the files a walk that restores passes on, the second kind only to
// be told it has no name to restore to.
bool EndsInSuffix(const std::string& name, const std::string& suffix);

// The output beside `input`, in its directory.
FileAt CompressedName(const FileAt& input, const std::string& suffix);
FileAt RestoredName(const FileAt& input, const std::string& suffix);
