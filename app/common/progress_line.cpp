#include "app/common/progress_line.h"

#include "app/common/printable.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace
{
const std::chrono::milliseconds kQuietStart(1000);
const std::chrono::milliseconds kRefresh(200);
const char kClearLine[] = "\r\033[K";

// Whether a line stands on the terminal: one process shows one line at most,
// and a signal handler must be able to tell.
volatile sig_atomic_t g_shown = 0;

void WriteToTerminal(const char* text, size_t size)
{
    // Standard error is unbuffered; one write keeps the line whole.
    if (write(STDERR_FILENO, text, size) < 0)
        return;
}

// Asked once a run, not once a file: what standard error is stays put.
bool ErrorsToTerminal()
{
    static const bool terminal = isatty(STDERR_FILENO) == 1;
    return terminal;
}
} // namespace

ProgressLine::ProgressLine(const char* fileName, bool wanted)
    : m_name(Printable(fileName)), m_enabled(wanted && ErrorsToTerminal()), m_start(Clock::now()),
      m_lastShown(m_start)
{
}

std::function<void(uint64_t, uint64_t, uint64_t)> ProgressLine::Report()
{
    if (!m_enabled)
        return nullptr;
    return [this](uint64_t done, uint64_t total, uint64_t written) { Show(done, total, written); };
}

void ProgressLine::Show(uint64_t done, uint64_t total, uint64_t written)
{
    const Clock::time_point now = Clock::now();
    if (now - m_start < kQuietStart || (g_shown && now - m_lastShown < kRefresh))
        return;
    m_lastShown = now;

    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const double mib = double(written) / (1024 * 1024);
    char numbers[96];
    if (total > 0)
        std::snprintf(numbers, sizeof numbers, ": %3u%%  %.1f MiB written  %.1f MiB/s",
                      unsigned(done * 100 / total), mib, mib / seconds);
    else
        std::snprintf(numbers, sizeof numbers, ": %.1f MiB written  %.1f MiB/s", mib,
                      mib / seconds);
    const std::string line = kClearLine + m_name + numbers;
    WriteToTerminal(line.data(), line.size());
    g_shown = 1;
}

void ProgressLine::Clear()
{
    if (g_shown)
        WriteToTerminal(kClearLine, sizeof kClearLine - 1);
    g_shown = 0;
}
