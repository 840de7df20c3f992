#pragma once

#include "golomb/format.h"

#include <wx/filename.h>
#include <wx/wfstream.h>

#include <memory>
#include <string>

// The output of one run, opened only when the tool asks for it, so that a
// tool can refuse its input first. When the name is the file standard
// output already refers to, the data goes through descriptor 1 as the shell
// set it up (appending after >>, into a pipe) instead of opening the name
// again.
class OutputFile
{
public:
    OutputFile(const wxFileName& path, bool isStandardOutput);
    ~OutputFile();

    // Creates or truncates the file; null when it cannot be opened.
    wxOutputStream* Open();
    bool OpenFailed() const { return m_openFailed; }

    // Closes the file after a run that ended with `status`, as CloseOutput.
    golomb::Status Close(golomb::Status status);

    // Removes what the run wrote: only a regular file it opened by name,
    // never a device, a FIFO or standard output's file.
    void Remove();
    // From now on an interruption leaves the file as it stands.
    void Keep();

private:
    wxFileName m_path;
    bool m_isStandardOutput;
    bool m_openFailed;
    std::unique_ptr<wxFileOutputStream> m_stream;
    std::string m_removable; // the name as the system takes it; empty for none
};

// Closes `output` after a run that ended with `status`. A failed close loses
// data just as a failed write does, so it turns any outcome into a write
// error.
golomb::Status CloseOutput(wxOutputStream& output, golomb::Status status);

// The name as the system calls take it: the bytes the user gave.
std::string SystemName(const wxFileName& path);

// True when `path` names the file that descriptor 1 refers to.
bool IsStandardOutput(const wxFileName& path);
