#pragma once

#include <cstdint>
#include <string>

// How one file went, in the order of the exit status it leads to.
enum class Outcome
{
    Done,
    Warning,
    Failed
};

// The messages of a run, on standard error as "golomb: NAME: what
// happened". NAME is given as it is to be shown (see Printable).
class JobReport
{
public:
    // 0 with -q, 1 by default, 2 with -v.
    explicit JobReport(int verbosity) : m_verbosity(verbosity) {}

    // A file passed over or kept: shown unless -q.
    Outcome Warn(const std::string& shown, const std::string& text) const;
    // A file that failed: always shown.
    Outcome Fail(const std::string& shown, const std::string& text) const;
    // What was done, with -v: "NAME: text".
    void Tell(const std::string& shown, const std::string& text) const;
    bool Verbose() const { return m_verbosity > 0; }

private:
    int m_verbosity;
};

// The saving `compressed` is of `original`, as gzip and xz show it.
std::string Saving(uint64_t original, uint64_t compressed);
