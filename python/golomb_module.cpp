// golomb._golomb: the compiled core of the Python package, over the C
// interface. The GIL is released while any coding runs; buffers are taken
// through the buffer protocol, never copied on the way in.
#include "python/core/decompressor.h"
#include "python/core/encoder.h"
#include "python/core/one_shot.h"

#include <golomb.h>
#include <pybind11/pybind11.h>

PYBIND11_MODULE(_golomb, module)
{
    module.doc() = "The compiled core of the golomb package.";
    module.attr("library_version") = golomb_version();
    golomb_python::BindOneShot(module);
    golomb_python::BindDecompressor(module);
    golomb_python::BindEncoder(module);
}
