/*
 * Tries for a file that never has a name, and falls back to a named one unlinked at once.
 */
#include "app/common/unnamed_file.h"

#include "app/common/hidden_name.h"
#include "app/common/system_features.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

int OpenUnnamed(const std::string& directory)
{
#ifdef GOLOMB_HAVE_O_TMPFILE
    const int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These three errors can mean O_TMPFILE is unsupported; others, such as EACCES, go straight to
    // the caller.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
#endif
    // The name exists only for the moment it takes to remove it again.
    std::string name;
    const int named = CreateHidden(AT_FDCWD, directory + "/", "golomb", name);
    // The open descriptor keeps the file alive without its name.
    if (named >= 0)
        unlink(name.c_str());
    return named;
}

std::string TemporaryDirectory()
{
    // An empty TMPDIR counts as unset.
    const char* const directory = getenv("TMPDIR");
    return directory && *directory ? directory : "/tmp";
}
