// The incremental decompressor, with bz2.BZ2Decompressor's contract.
#include "python/core/decompressor.h"

#include "python/core/buffers.h"
#include "python/core/errors.h"
#include "python/core/shared_object.h"

#include <golomb.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace py = pybind11;

namespace golomb_python
{
namespace
{
// The first output of a call without a limit; it doubles while the
// decoder fills it, so a call's copies stay linear in what it returns.
const size_t kFirstOutput = 64 * 1024;

// A size argument as CPython's own coders take one: any object with
// __index__ (TypeError for a float, with CPython's message), negative for
// no limit.
Py_ssize_t SizeArgument(const py::object& size)
{
    PyObject* const index = PyNumber_Index(size.ptr());
    if (!index)
        throw py::error_already_set();
    const Py_ssize_t value = PyNumber_AsSsize_t(index, PyExc_OverflowError);
    Py_DECREF(index);
    if (value == -1 && PyErr_Occurred())
        throw py::error_already_set();
    return value;
}

class Decompressor
{
public:
    Decompressor() : m_decoder(golomb_decoder_create())
    {
        if (!m_decoder)
            throw std::bad_alloc();
    }
    ~Decompressor() { golomb_decoder_free(m_decoder); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    py::bytes Decompress(const py::object& data, const py::object& maxLength)
    {
        ObjectLock lock(m_mutex);
        const Py_ssize_t limit = SizeArgument(maxLength);
        if (m_eof)
        {
            PyErr_SetString(PyExc_EOFError, "End of stream already reached");
            throw py::error_already_set();
        }
        const Buffer given(data);
        // The caller's bytes are decoded in place unless some are held from
        // before; then the new ones join them.
        if (m_held.size() > m_heldPos && given.Size() > 0)
            Hold(given.Data(), given.Size());
        const bool fromHeld = m_held.size() > m_heldPos;
        const uint8_t* const input = fromHeld ? m_held.data() : given.Data();
        const size_t inputSize = fromHeld ? m_held.size() : given.Size();
        size_t pos = fromHeld ? m_heldPos : 0;

        size_t room = limit < 0 ? kFirstOutput : std::min(size_t(limit), kFirstOutput);
        py::bytes output = NewBytes(room);
        size_t filled = 0;
        golomb_status status = GOLOMB_NEED_MORE;
        for (;;)
        {
            golomb_in in = {input, inputSize, pos};
            golomb_out out = {BytesData(output), room, filled};
            {
                py::gil_scoped_release released;
                status = golomb_decoder_run(m_decoder, &in, &out, 0);
            }
            pos = in.pos;
            filled = out.pos;
            Check(status);
            // Room left over means the decoder wants input.
            if (status == GOLOMB_COMPLETE || filled < room)
                break;
            if (limit >= 0 && filled == size_t(limit))
                break;
            room = limit < 0 ? 2 * room : std::min(size_t(limit), 2 * room);
            ResizeBytes(output, room);
        }
        ResizeBytes(output, filled);

        if (status == GOLOMB_COMPLETE)
        {
            m_eof = true;
            m_unusedData = py::bytes(reinterpret_cast<const char*>(input + pos), inputSize - pos);
            std::vector<uint8_t>().swap(m_held);
            m_heldPos = 0;
        }
        else if (fromHeld)
            m_heldPos = pos;
        else
        {
            m_held.assign(input + pos, input + inputSize);
            m_heldPos = 0;
        }
        m_needsInput = !m_eof && !(limit >= 0 && filled >= size_t(limit));
        return output;
    }

    bool Eof() const { return m_eof; }
    const py::bytes& UnusedData() const { return m_unusedData; }
    bool NeedsInput() const { return m_needsInput; }

private:
    // Joins new input to what is held. What was decoded goes first once it
    // is half of the held bytes, so that each byte is moved a bounded
    // number of times however the calls are cut.
    void Hold(const uint8_t* data, size_t size)
    {
        if (2 * m_heldPos >= m_held.size())
        {
            m_held.erase(m_held.begin(), m_held.begin() + ptrdiff_t(m_heldPos));
            m_heldPos = 0;
        }
        m_held.insert(m_held.end(), data, data + size);
    }

    golomb_decoder* m_decoder;
    std::mutex m_mutex;
    // Input given before and not yet taken by the decoder: from m_heldPos on.
    std::vector<uint8_t> m_held;
    size_t m_heldPos = 0;
    bool m_eof = false;
    py::bytes m_unusedData = py::bytes("");
    bool m_needsInput = true;
};
} // namespace

void BindDecompressor(py::module_& module)
{
    py::class_<Decompressor> type(module, "GolombDecompressor", R"(
Restores one stream from data given in pieces, as bz2.BZ2Decompressor and
lzma.LZMADecompressor do; memory does not grow with the input.

decompress() returns what the data given so far restores, at most
max_length bytes when that is not negative. `eof` turns true once the
stream is complete and all its output returned; bytes after it are in
`unused_data`. `needs_input` is false when output is held back by
max_length, and decompress(b"") then gives more of it.

One object may be shared by threads: each call runs alone, so every byte
comes out exactly once. It cannot be pickled or copied.)");
    type.def(py::init<>())
        .def("decompress", &Decompressor::Decompress, py::arg("data"), py::arg("max_length") = -1)
        .def_property_readonly("eof", &Decompressor::Eof)
        .def_property_readonly("unused_data", &Decompressor::UnusedData)
        .def_property_readonly("needs_input", &Decompressor::NeedsInput);
    RefuseCopies(type, "GolombDecompressor");
}
} // namespace golomb_python
