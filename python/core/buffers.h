// Bytes in and out of the compiled core: views of the caller's buffers,
// and bytes objects filled in place.
#ifndef GOLOMB_PYTHON_BUFFERS_H
#define GOLOMB_PYTHON_BUFFERS_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>

namespace golomb_python
{
// A C-contiguous view of any object with the buffer protocol: bytes,
// bytearray, memoryview, numpy arrays. TypeError for anything else, as
// bz2 and lzma raise.
class Buffer
{
public:
    explicit Buffer(const pybind11::handle& object);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    const uint8_t* Data() const { return static_cast<const uint8_t*>(m_view.buf); }
    size_t Size() const { return size_t(m_view.len); }

private:
    Py_buffer m_view;
};

// A bytes object of `size` bytes to be filled.
pybind11::bytes NewBytes(size_t size);
uint8_t* BytesData(pybind11::bytes& bytes);
// Gives `bytes` a new size, keeping what it holds up to the smaller one;
// the bytes object must not have been shared yet.
void ResizeBytes(pybind11::bytes& bytes, size_t size);
} // namespace golomb_python

#endif
