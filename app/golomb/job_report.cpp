/*
 * Prints messages to standard error as the verbosity allows; warnings and failures also hand back
 * their outcome, so a caller can report and return in one statement.
 */
#include "app/golomb/job_report.h"

#include <cstdio>
#include <iostream>

Outcome JobReport::Warn(const std::string& shown, const std::string& text) const
{
    if (m_verbosity > 0)
        std::cerr << "golomb: " << shown << ": " << text << std::endl;
    return Outcome::Warning;
}

Outcome JobReport::Fail(const std::string& shown, const std::string& text) const
{
    std::cerr << "golomb: " << shown << ": " << text << std::endl;
    return Outcome::Failed;
}

void JobReport::Tell(const std::string& shown, const std::string& text) const
{
    if (m_verbosity > 1)
        std::cerr << shown << ": " << text << std::endl;
}

std::string Saving(uint64_t original, uint64_t compressed)
{
    // An empty original gives 0.0% instead of a division by zero; 1000 bytes against 250 give
    // 75.0%, and 100 against 150 give -50.0%.
    const double saved = original == 0 ? 0 : 100.0 * (1.0 - double(compressed) / double(original));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", saved);
    return text;
}
