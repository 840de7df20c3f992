/*
 * Turns a library status into a plain return or a C++ exception that pybind11 hands to Python;
 * callers must hold the GIL, as the Python error state is set here.
 */
#include "python/core/errors.h"

#include <pybind11/pybind11.h>

#include <new>

namespace py = pybind11;

namespace golomb_python
{
void RaiseTruncated()
{
    PyErr_SetString(PyExc_EOFError, "Compressed data ended before the end-of-stream marker was "
                                    "reached");
    throw py::error_already_set();
}

void Check(golomb_status status)
{
    switch (status)
    {
    case GOLOMB_COMPLETE:
    case GOLOMB_NEED_MORE:
        return;
    case GOLOMB_TRUNCATED:
        // Never returns, so control cannot fall into the next case.
        RaiseTruncated();
    case GOLOMB_OUT_OF_MEMORY:
        throw std::bad_alloc();
    case GOLOMB_INVALID_ARGUMENT:
        throw py::value_error(golomb_status_text(status));
    default:
        // The exception class is looked up in the Python package only when needed.
        PyErr_SetString(py::module_::import("golomb").attr("GolombError").ptr(),
                        golomb_status_text(status));
        throw py::error_already_set();
    }
}
} // namespace golomb_python
