// What the library's statuses mean in Python.
#ifndef GOLOMB_PYTHON_ERRORS_H
#define GOLOMB_PYTHON_ERRORS_H

#include <golomb.h>

namespace golomb_python
{
// EOFError, as bz2 and lzma raise for a stream cut short.
[[noreturn]] void RaiseTruncated();

// Raises what a status other than complete, or a call for more, means:
// EOFError for a truncation, MemoryError, ValueError for arguments the
// library refused, else golomb.GolombError.
void Check(golomb_status status);
} // namespace golomb_python

#endif
