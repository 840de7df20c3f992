#include "python/core/buffers.h"

#include <sys/mman.h>

namespace py = pybind11;

namespace golomb_python
{
Buffer::Buffer(const py::handle& object)
{
    if (PyObject_GetBuffer(object.ptr(), &m_view, PyBUF_C_CONTIGUOUS) != 0)
        throw py::error_already_set();
}

Buffer::~Buffer()
{
    PyBuffer_Release(&m_view);
}

namespace
{
// Outputs this large are mapped in huge pages where the kernel has them on
// request: a fresh 64 MiB output otherwise takes 16,384 page faults, which
// cost more here than coding it (some microseconds each on this machine).
const size_t kHugePage = 2 << 20;
const size_t kHugeOutput = 4 * kHugePage;

void AdviseHugePages(const py::bytes& bytes, size_t size)
{
    if (size < kHugeOutput)
        return;
    // Only whole huge pages inside the buffer; the advice is a hint.
    const uintptr_t from = reinterpret_cast<uintptr_t>(PyBytes_AS_STRING(bytes.ptr()));
    const uintptr_t start = (from + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    const uintptr_t end = (from + size) & ~uintptr_t(kHugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
} // namespace

py::bytes NewBytes(size_t size)
{
    PyObject* const bytes = PyBytes_FromStringAndSize(nullptr, Py_ssize_t(size));
    if (!bytes)
        throw py::error_already_set();
    py::bytes made = py::reinterpret_steal<py::bytes>(bytes);
    AdviseHugePages(made, size);
    return made;
}

uint8_t* BytesData(py::bytes& bytes)
{
    return reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(bytes.ptr()));
}

void ResizeBytes(py::bytes& bytes, size_t size)
{
    PyObject* object = bytes.release().ptr();
    if (_PyBytes_Resize(&object, Py_ssize_t(size)) != 0)
        throw py::error_already_set();
    bytes = py::reinterpret_steal<py::bytes>(object);
    AdviseHugePages(bytes, size);
}
} // namespace golomb_python
