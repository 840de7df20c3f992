#ifndef GOLOMB_PYTHON_DECOMPRESSOR_H
#define GOLOMB_PYTHON_DECOMPRESSOR_H

#include <pybind11/pybind11.h>

namespace golomb_python
{
// golomb.GolombDecompressor, one stream from data given in pieces.
void BindDecompressor(pybind11::module_& module);
} // namespace golomb_python

#endif
