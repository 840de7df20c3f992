#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// One line of progress on standard error for runs long enough to wonder
// about: shown only when standard error is a terminal, only after the first
// second, at most five times a second, and cleared when the run ends.
class ProgressLine
{
public:
    // `wanted`: false under -q, where nothing but failures is shown.
    ProgressLine(const char* fileName, bool wanted);
    ~ProgressLine() { Clear(); }

    // What feeds this line, as a run's options take it; empty when the line
    // is not shown.
    std::function<void(uint64_t done, uint64_t total, uint64_t written)> Report();
    // Removes the line, if one is shown; safe in a signal handler.
    static void Clear();

private:
    typedef std::chrono::steady_clock Clock;

    void Show(uint64_t done, uint64_t total, uint64_t written);

    std::string m_name; // printable
    bool m_enabled;
    Clock::time_point m_start;
    Clock::time_point m_lastShown;
};
