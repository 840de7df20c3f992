#pragma once

#include "app/golomb/command_line.h"
#include "golomb/format.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>

class DescriptorSource;
class SafeOutput;
namespace golomb
{
class Sink;
}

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

    // One file, or with -r a directory's files; "-" is standard input.
    Outcome Run(const std::string& name);
    // After the last file: the totals line of a listing of several files.
    void Finish();

private:
    struct Input;
    // What the streams of one input came to.
    struct Streams
    {
        golomb::Status status; // of the first stream, or of reading
        int count;             // complete streams
        uint64_t symbols;      // restored from them
        uint64_t bytes;        // that they take in the input
        golomb::Header first;
        bool trailing; // bytes after the last complete stream
    };

    Outcome RunOne(const std::string& name);
    Outcome Walk(const std::string& directory);
    Outcome Compress(const std::string& name);
    Outcome Restore(const std::string& name);
    Outcome List(const std::string& name);
    // Decodes every joined stream of `input` into `output`: the first as it
    // comes, the later ones held back until each proves complete.
    // A null `output` keeps nothing.
    Streams DecodeStreams(const std::string& name, DescriptorSource& input, golomb::Sink* output,
                          Outcome& failure) const;

    // Puts a finished output in place, says so, and removes the input where
    // asked and safe; `outputName` is empty for standard output.
    Outcome Deliver(const std::string& name, const Input& input, SafeOutput& output,
                    const std::string& outputName, const std::string& saving, bool remove,
                    const char* doing);
    // Why the input must stay despite --rm, or empty when it may go.
    std::string KeepReason(const std::string& name, const Input& input, const char* doing) const;

    Outcome Warn(const std::string& name, const std::string& text) const;
    Outcome Fail(const std::string& name, const std::string& text) const;
    // A failed run of a coder: a failed write is told by the output's name
    // (empty for standard output) and the system's reason, a failed read by
    // the system's reason, the rest by the input's name.
    Outcome CoderFailed(const std::string& name, golomb::Status status, int readErrno,
                        const SafeOutput& output, const std::string& outputName) const;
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
