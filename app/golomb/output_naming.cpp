/*
 * Derives an output's name from its input's, changing the real name and the shown one in step.
 */
#include "app/golomb/output_naming.h"

#include "app/common/printable.h"

bool EndsInSuffix(const std::string& name, const std::string& suffix)
{
    const std::string base = BasePart(name);
    return base.size() >= suffix.size() &&
           base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool HasSuffix(const std::string& name, const std::string& suffix)
{
    // Strictly longer: ".gol" itself ends in ".gol" but leaves nothing to restore to.
    return EndsInSuffix(name, suffix) && BasePart(name).size() > suffix.size();
}

FileAt CompressedName(const FileAt& input, const std::string& suffix)
{
    FileAt output = input;
    output.name += suffix;
    output.shown += Printable(suffix);
    return output;
}

FileAt RestoredName(const FileAt& input, const std::string& suffix)
{
    FileAt output = input;
    // The name must already end in the suffix, since a shorter one would make the unsigned
    // subtraction wrap. With ".gol", "t/a.gol" becomes "t/a".
    output.name.resize(output.name.size() - suffix.size());
    // Printable escapes byte by byte, so the shown suffix is at the end.
    output.shown.resize(output.shown.size() - Printable(suffix).size());
    return output;
}
