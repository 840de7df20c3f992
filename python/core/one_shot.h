#ifndef GOLOMB_PYTHON_ONE_SHOT_H
#define GOLOMB_PYTHON_ONE_SHOT_H

#include <pybind11/pybind11.h>

namespace golomb_python
{
// compress, decompress and read_header: whole buffers in one call.
void BindOneShot(pybind11::module_& module);
} // namespace golomb_python

#endif
