/*
 * Reads a directory's whole listing, sorts the names, then looks up each entry through that
 * directory's descriptor, going down into a subdirectory before taking the next name. Walk opens
 * the root and hands its descriptor to WalkOpen, which calls itself for the levels below. A
 * failure on one entry is reported and the loop goes on. The result is the largest Outcome met, so
 * the numeric order of that enum has to run from best to worst.
 */
#include "app/golomb/tree_walk.h"

#include "app/common/printable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
const char* const kChanged = "changed while the tree was walked -- skipped";
}

TreeWalk::TreeWalk(const JobReport& report, Wanted wanted, Visit visit)
    : m_report(report), m_wanted(wanted), m_visit(visit)
{
}

Outcome TreeWalk::Walk(const std::string& path)
{
    const int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return m_report.Fail(Printable(path), std::strerror(errno));
    // An empty path never gets here, because open fails on it, so back() has a character to read.
    return WalkOpen(dir, Printable(path.back() == '/' ? path : path + "/"));
}

Outcome TreeWalk::WalkOpen(int dir, const std::string& shown)
{
    DIR* const listing = fdopendir(dir);
    if (!listing)
    {
        // Saved before close, which may overwrite errno. Once fdopendir succeeds, the stream owns
        // `dir` and closedir ends both.
        const int error = errno;
        close(dir);
        return m_report.Fail(shown, std::strerror(error));
    }
    std::vector<std::string> names;
    // readdir returns null at the end and on an error alike; only errno tells them apart.
    errno = 0;
    while (const dirent* const entry = readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // Names read before a listing error are still walked.
    Outcome worst = errno != 0 ? m_report.Fail(shown, std::strerror(errno)) : Outcome::Done;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        FileAt file;
        file.dir = dir;
        file.name = name;
        file.shown = shown + Printable(name);
        struct stat listed;
        Outcome outcome = Outcome::Done;
        if (fstatat(dir, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0)
            outcome = m_report.Fail(file.shown, std::strerror(errno));
        else if (S_ISDIR(listed.st_mode))
        {
            const int below =
                openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat opened;
            if (below < 0 && (errno == ELOOP || errno == ENOTDIR))
                outcome = m_report.Warn(file.shown, kChanged);
            else if (below < 0)
                outcome = m_report.Fail(file.shown, std::strerror(errno));
            else if (fstat(below, &opened) != 0 || opened.st_dev != listed.st_dev ||
                     opened.st_ino != listed.st_ino)
            {
                close(below);
                outcome = m_report.Warn(file.shown, kChanged);
            }
            else
                outcome = WalkOpen(below, file.shown + "/");
        }
        else if (S_ISREG(listed.st_mode) && m_wanted(name))
            outcome = m_visit(file);
        worst = std::max(worst, outcome);
    }
    closedir(listing);
    return worst;
}
