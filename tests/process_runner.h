#pragma once

#include "tests/reference_decoder.h"

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

struct ProcessResult
{
    int exitCode; // -1 when the process did not exit normally
    int signal;   // the signal that ended it, or 0
    std::string out;
    std::string err;
    long peakKib; // its peak resident size
};

// Runs `argv` (argv[0] is the program) with no standard input and collects
// its standard output and standard error.
ProcessResult RunProcess(const std::vector<std::string>& argv);
// Runs a command line with /bin/sh, as RunProcess.
ProcessResult RunShell(const std::string& command);
// `text` quoted for the shell.
std::string Quoted(const std::string& text);

// A fresh directory, removed with its contents at the end of the scope.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Root() const { return m_path; }

private:
    std::string m_path;
};

// What the file holds; empty when it is missing.
Bytes ReadFileBytes(const std::string& path);
// What a file the test needs holds (a file of this machine or of the source
// tree); throws, failing the test loudly, when it is missing or empty.
Bytes ReadNeededFile(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
bool FileExists(const std::string& path);

// The names in `directory`, but . and ..; throws when it cannot be read.
std::vector<std::string> Entries(const std::string& directory);

// Waits until `ready` holds, for ten seconds at most.
template <class Ready> bool WaitFor(Ready ready)
{
    for (int i = 0; i < 1000; ++i)
    {
        if (ready())
            return true;
        usleep(10 * 1000);
    }
    return false;
}

// A FIFO whose writer sends the first half of `data` and then stalls, so that
// a run reading it is certain to be under way when it is interrupted.
class StalledFifo
{
public:
    StalledFifo(const std::string& path, const Bytes& data);
    ~StalledFifo();

private:
    int m_writer;
};

// Starts `argv` with every signal's default handling, TMPDIR set to `tmp`, and
// standard output on the file `standardOutput`; returns its process id.
int Start(const std::vector<std::string>& argv, const std::string& tmp,
          const std::string& standardOutput);

// Runs `argv` as RunProcess does, but with standard error on a pipe filled
// to the brim: the run stops at its first message, until `meanwhile` has
// run. `meanwhile` is called once `ready` holds (ten seconds at most), so
// that a test can change the files between two steps of a run.
ProcessResult RunPausedAtFirstMessage(const std::vector<std::string>& argv,
                                      const std::function<bool()>& ready,
                                      const std::function<void()>& meanwhile);

// True when process `pid` holds a file whose name has been removed, such as
// the encoder's temporary copy of its input.
bool HoldsUnnamedFile(int pid);
