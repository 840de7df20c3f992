/*
 * Draws one self-overwriting status line on standard error. Report hands out a plain function
 * pointer with `this` as its context, so the object must outlive the report's use and stay at its
 * address. An update goes through OnUpdate to Show, which drops those that come too soon, and
 * Clear wipes the line if one was drawn.
 */
#include "app/progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace
{
const std::chrono::milliseconds kQuietStart(1000);
const std::chrono::milliseconds kRefresh(200);
// Back to the first column, then erase to the end, so a shorter text leaves no tail of a longer
// one.
const char* const kClearLine = "\r\033[K";

void WriteToTerminal(const std::string& text)
{
    // Standard error is unbuffered; one write keeps the line whole.
    if (write(STDERR_FILENO, text.data(), text.size()) < 0)
        return;
}
} // namespace

ProgressLine::ProgressLine(const char* fileName)
    : m_name(fileName), m_enabled(isatty(STDERR_FILENO) == 1), m_shown(false),
      m_start(Clock::now()), m_lastShown(m_start)
{
}

ProgressReport ProgressLine::Report()
{
    ProgressReport report = {m_enabled ? &ProgressLine::OnUpdate : nullptr, this};
    return report;
}

void ProgressLine::OnUpdate(void* context, wxUint64 done, wxUint64 total, wxUint64 written)
{
    static_cast<ProgressLine*>(context)->Show(done, total, written);
}

void ProgressLine::Show(wxUint64 done, wxUint64 total, wxUint64 written)
{
    // The quiet first second also keeps `seconds` at 1 or more, so the divisions below never meet
    // zero.
    const Clock::time_point now = Clock::now();
    if (now - m_start < kQuietStart || (m_shown && now - m_lastShown < kRefresh))
        return;
    m_lastShown = now;
    m_shown = true;

    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const double mib = double(written) / (1024 * 1024);
    char numbers[96];
    // With done 50, total 200 and 3 MiB written after 2 seconds this shows 25%, 3.0 MiB and 1.5
    // MiB/s. A total of 0 leaves the percentage out.
    if (total > 0)
        std::snprintf(numbers, sizeof numbers, ": %3u%%  %.1f MiB written  %.1f MiB/s",
                      unsigned(done * 100 / total), mib, mib / seconds);
    else
        std::snprintf(numbers, sizeof numbers, ": %.1f MiB written  %.1f MiB/s", mib,
                      mib / seconds);
    WriteToTerminal(kClearLine + m_name + numbers);
}

void ProgressLine::Clear()
{
    if (m_shown)
        WriteToTerminal(kClearLine);
    m_shown = false;
}
