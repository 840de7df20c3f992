#pragma once

#include "app/common/file_at.h"
#include "app/golomb/job_report.h"

#include <functional>
#include <string>

// Every regular file below a directory, in name order, each named through
// the descriptor of the directory it was listed in. Directories are opened
// with O_NOFOLLOW and checked to be the ones listed, so a directory renamed
// or swapped for a symbolic link while the walk runs leads nowhere outside
// the tree: it is reported and skipped. Symbolic links are never followed.
class TreeWalk
{
public:
    // `visit` is called for each regular file whose name `wanted` accepts.
    typedef std::function<Outcome(const FileAt& file)> Visit;
    typedef std::function<bool(const std::string& name)> Wanted;

    TreeWalk(const JobReport& report, Wanted wanted, Visit visit);

    // Walks the directory `path` names (a link given here is followed, as
    // the caller named it); the worst outcome of its files.
    Outcome Walk(const std::string& path);

private:
    // Walks the open directory `dir`, shown as `shown`; closes it.
    Outcome WalkOpen(int dir, const std::string& shown);

    const JobReport& m_report;
    Wanted m_wanted;
    Visit m_visit;
};
