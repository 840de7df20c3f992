#include "app/classic/tool_log.h"

#include "app/common/printable.h"

#include <wx/strconv.h>

#include <algorithm>
#include <iostream>

void ToolLog::ShowHeld()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string& line : m_held)
        std::cerr << line;
    std::cerr.flush();
    m_held.clear();
}

void ToolLog::DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&)
{
    // File names entered wx as Latin-1, one character a byte (see the front
    // end); Latin-1 turns them back into the bytes given. The library's own
    // words are ASCII.
    const wxScopedCharBuffer bytes = message.mb_str(wxConvISO8859_1);
    const std::string text = bytes.length() > 0 ? std::string(bytes.data(), bytes.length())
                                                : std::string(message.utf8_str());
    const std::string line = m_program + ": " + Printable(text) + "\n";
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_held.begin(), m_held.end(), line) == m_held.end())
        m_held.push_back(line);
}
