#pragma once

#include "app/common/file_at.h"
#include "app/golomb/command_line.h"
#include "app/golomb/job_report.h"
#include "golomb/format.h"

#include <cstdint>
#include <string>

class DescriptorSource;
class SafeOutput;
struct OpenedInput;
namespace golomb
{
class Sink;
}

// Compresses, restores, tests or lists one file after another as a
// CommandLine says. Each mode has a file of its own (compress_job.cpp,
// restore_job.cpp, list_job.cpp); the rules on what may be read, written
// and removed live in the input and output policies both programs share.
class FileJobs
{
public:
    explicit FileJobs(const CommandLine& line);

    // One file, or with -r a directory's files; "-" is standard input.
    Outcome Run(const std::string& name);
    // After the last file: the totals line of a listing of several files.
    void Finish();

private:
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

    // One file; `walked` when a tree walk found it.
    Outcome RunOne(const FileAt& file, bool walked);
    Outcome Compress(const FileAt& file, bool walked);
    Outcome Restore(const FileAt& file, bool walked);
    Outcome List(const FileAt& file, bool walked);

    // Checks the opened input and, when `named`, finds its output's name and
    // checks it against the output policy; else `output` is standard
    // output. The outcome that ends the job, or Done.
    Outcome Prepare(const FileAt& file, bool walked, const OpenedInput& input, bool named,
                    bool compress, FileAt& output) const;
    // The output beside `input`, or -o's, once the output policy allows it.
    Outcome NamedOutput(const FileAt& input, int inputFd, bool compress, FileAt& output) const;

    // Decodes every joined stream of `input` into `output`: the first as it
    // comes, the later ones held back until each proves complete.
    // A null `output` keeps nothing.
    Streams DecodeStreams(const FileAt& file, DescriptorSource& input, golomb::Sink* output,
                          Outcome& failure) const;

    // Puts a finished output in place, says so, and removes the input where
    // asked and safe.
    Outcome Deliver(const FileAt& file, const OpenedInput& input, SafeOutput& output,
                    const FileAt& outputName, const std::string& saving, bool remove,
                    const char* doing);

    // A failed run of a coder: a failed write is told by the output's name
    // and the system's reason, a failed read by the system's reason, the
    // rest by the input's name.
    Outcome CoderFailed(const FileAt& file, golomb::Status status, int readErrno,
                        const SafeOutput& output, const FileAt& outputName) const;

    const CommandLine& m_line;
    JobReport m_report;
    int m_listed;
    uint64_t m_listedSymbols;
    uint64_t m_listedBytes;
};
