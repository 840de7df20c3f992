#ifndef GOLOMB_PYTHON_ENCODER_H
#define GOLOMB_PYTHON_ENCODER_H

#include <pybind11/pybind11.h>

namespace golomb_python
{
// golomb._golomb.Encoder: the two passes GolombFile writes its stream with.
void BindEncoder(pybind11::module_& module);
} // namespace golomb_python

#endif
