#pragma once

#include "app/command_line.h"
#include "app/safe_output.h"
#include "golomb/format.h"

#include <cstdint>
#include <string>

// How one file went, in the order of the exit status it leads to.
enum class Outcome
{
    Done,
    Warning,
    Failed
};

// Compresses, restores, tests or lists one file after another as a
// CommandLine says, and reports each on standard error as
// "golomb: NAME: what happened".
class FileJobs
{
public:
    explicit FileJobs(const CommandLine& line);

    // One file; "-" is standard input.
    Outcome Run(const std::string& name);
    // After the last file: the totals line of a listing of several files.
    void Finish();

private:
    Outcome Compress(const std::string& name);
    Outcome Restore(const std::string& name);
    Outcome List(const std::string& name);

    struct Input;
    // Puts a finished output in place, says so, and removes the input when
    // `remove`; `outputName` is empty for standard output.
    Outcome Deliver(const std::string& name, const Input& input, SafeOutput& output,
                    const std::string& outputName, const std::string& saving, bool remove);

    Outcome Warn(const std::string& name, const std::string& text) const;
    Outcome Fail(const std::string& name, const std::string& text) const;
    // A failed run of a coder: a failed write is told by the output's name
    // (empty for standard output) and the system's reason, the rest by the
    // input's name.
    Outcome CoderFailed(const std::string& name, golomb::Status status, const SafeOutput& output,
                        const std::string& outputName) const;
    void Tell(const std::string& name, const std::string& text) const;
    // The output name for `name`, or empty with the outcome set.
    std::string OutputFor(const std::string& name, bool compress, Outcome& outcome) const;
    bool MayWrite(const std::string& input, const std::string& output, Outcome& outcome) const;

    const CommandLine& m_line;
    int m_listed;
    uint64_t m_listedSymbols;
    uint64_t m_listedBytes;
};

// The saving `compressed` is of `original`, as gzip and xz show it.
std::string Saving(uint64_t original, uint64_t compressed);
