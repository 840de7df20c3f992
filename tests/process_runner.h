#pragma once

#include "tests/reference_decoder.h"

#include <string>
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
