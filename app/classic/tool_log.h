#pragma once

#include <wx/log.h>

#include <mutex>
#include <string>
#include <vector>

// Takes the lines the wx file layer logs when a system call fails, and
// shows them as a Unix tool would: "name: what failed", with no time stamp
// or level, each line once, file names byte for byte and control characters
// escaped. Lines are held until the run ends and shown only if it failed:
// a run that succeeded has nothing to report.
class ToolLog : public wxLog
{
public:
    explicit ToolLog(const char* programName) : m_program(programName) {}

    // Writes the held lines to standard error.
    void ShowHeld();

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message,
                     const wxLogRecordInfo& info) override;

private:
    std::string m_program;
    std::mutex m_mutex; // the coders' threads log too
    std::vector<std::string> m_held;
};
