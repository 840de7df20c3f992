// The incremental decompressor, with bz2.BZ2Decompressor's contract.
#include "python/core/decompressor.h"

#include "python/core/buffers.h"
#include "python/core/errors.h"
#include "python/core/shared_object.h"

#include <golomb.h>

#include <algorithm>
#include <cstring>
#include <limits>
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
// Symbols the decoder may give from the bits it holds, beyond its input.
const size_t kHeldSymbols = 8;
// A call limited to less than this is served from output decoded this far
// ahead: the decoder's fast loop spreads its guesses over about a megabyte
// of output, and small calls straight into the caller's room would cut
// them short every time. Tuned on the bench sets: draining 64 KiB a call
// took 2 to 3 times a whole call's time without it, and as long with it.
const size_t kStage = 1 << 20;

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
        if (Eof())
        {
            PyErr_SetString(PyExc_EOFError, "End of stream already reached");
            throw py::error_already_set();
        }
        const Buffer given(data);
        if (m_streamDone)
        {
            // Output of a complete stream still waits: what comes now
            // follows the stream.
            m_unusedData = py::bytes(m_unusedData) +
                           py::bytes(reinterpret_cast<const char*>(given.Data()), given.Size());
        }
        // The caller's bytes are decoded in place unless some are held from
        // before; then the new ones join them.
        else if (HeldSize() > m_heldPos && given.Size() > 0)
            Hold(given.Data(), given.Size());
        const bool fromHeld = HeldSize() > m_heldPos;
        m_input = fromHeld ? HeldData() : given.Data();
        m_inputSize = fromHeld ? HeldSize() : m_streamDone ? 0 : given.Size();
        m_pos = fromHeld ? m_heldPos : 0;

        const size_t want = limit < 0 ? std::numeric_limits<size_t>::max() : size_t(limit);
        const size_t staged = m_stageEnd - m_stageBegin;
        // A limit is taken at once, as far as the staged output and the
        // input can fill it: a code word takes a bit at least.
        size_t room = limit < 0 ? staged + kFirstOutput
                                : std::min(want, staged + 8 * (m_inputSize - m_pos) + kHeldSymbols);
        py::bytes output = NewBytes(room);
        size_t filled = TakeStaged(BytesData(output), std::min(room, staged));
        while (filled < want && !m_streamDone && m_stageBegin == m_stageEnd)
        {
            if (want - filled < kStage)
            {
                if (!Stage())
                    break;
                filled += TakeStaged(BytesData(output) + filled, want - filled);
                continue;
            }
            if (filled == room)
            {
                if (limit >= 0)
                    break;
                room *= 2;
                ResizeBytes(output, room);
            }
            if (!Run(BytesData(output), room, filled))
                break;
        }
        ResizeBytes(output, filled);
        KeepInput(data, fromHeld);
        m_needsInput = !m_streamDone && m_stageBegin == m_stageEnd && filled < want;
        return output;
    }

    // The stream is complete and all its output given.
    bool Eof() const { return m_streamDone && m_stageBegin == m_stageEnd; }
    const py::bytes& UnusedData() const { return m_unusedData; }
    bool NeedsInput() const { return m_needsInput; }

private:
    // One call of the decoder on the input into out[filled, room). False
    // when it wants more input, or completed the stream.
    bool Run(uint8_t* out, size_t room, size_t& filled)
    {
        golomb_in in = {m_input, m_inputSize, m_pos};
        golomb_out into = {out, room, filled};
        golomb_status status;
        {
            py::gil_scoped_release released;
            status = golomb_decoder_run(m_decoder, &in, &into, 0);
        }
        m_pos = in.pos;
        filled = into.pos;
        Check(status);
        if (status == GOLOMB_COMPLETE)
        {
            m_streamDone = true;
            m_unusedData =
                py::bytes(reinterpret_cast<const char*>(m_input + m_pos), m_inputSize - m_pos);
            return false;
        }
        // Room left over means the decoder wants input.
        return filled == room;
    }

    // Decodes up to kStage symbols ahead; false when none came.
    bool Stage()
    {
        m_stage.resize(kStage);
        m_stageBegin = 0;
        m_stageEnd = 0;
        Run(m_stage.data(), kStage, m_stageEnd);
        return m_stageEnd > 0;
    }

    size_t TakeStaged(uint8_t* out, size_t most)
    {
        const size_t taken = std::min(most, m_stageEnd - m_stageBegin);
        std::memcpy(out, m_stage.data() + m_stageBegin, taken);
        m_stageBegin += taken;
        return taken;
    }

    // Keeps what the decoder has not taken of this call's input.
    void KeepInput(const py::object& data, bool fromHeld)
    {
        if (m_streamDone)
        {
            std::vector<uint8_t>().swap(m_held);
            m_heldBytes = py::object();
            m_heldPos = 0;
        }
        else if (fromHeld)
            m_heldPos = m_pos;
        else if (PyBytes_CheckExact(data.ptr()))
        {
            // A bytes object cannot change: the rest is kept by reference.
            m_heldBytes = data;
            m_heldPos = m_pos;
        }
        else
        {
            m_held.assign(m_input + m_pos, m_input + m_inputSize);
            m_heldPos = 0;
        }
    }

    // Joins new input to what is held. What was decoded goes first once it
    // is half of the held bytes, so that each byte is moved a bounded
    // number of times however the calls are cut.
    void Hold(const uint8_t* data, size_t size)
    {
        if (m_heldBytes)
        {
            m_held.assign(HeldData() + m_heldPos, HeldData() + HeldSize());
            m_heldBytes = py::object();
            m_heldPos = 0;
        }
        if (2 * m_heldPos >= m_held.size())
        {
            m_held.erase(m_held.begin(), m_held.begin() + ptrdiff_t(m_heldPos));
            m_heldPos = 0;
        }
        m_held.insert(m_held.end(), data, data + size);
    }

    const uint8_t* HeldData() const
    {
        return m_heldBytes ? reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(m_heldBytes.ptr()))
                           : m_held.data();
    }
    size_t HeldSize() const
    {
        return m_heldBytes ? size_t(PyBytes_GET_SIZE(m_heldBytes.ptr())) : m_held.size();
    }

    golomb_decoder* m_decoder;
    std::mutex m_mutex;
    // Input given before and not yet taken by the decoder, from m_heldPos
    // on: the caller's bytes object itself, or else a copy.
    py::object m_heldBytes;
    std::vector<uint8_t> m_held;
    size_t m_heldPos = 0;
    // The input of the call under way.
    const uint8_t* m_input = nullptr;
    size_t m_inputSize = 0;
    size_t m_pos = 0;
    // Output decoded ahead of small calls, from m_stageBegin to m_stageEnd.
    std::vector<uint8_t> m_stage;
    size_t m_stageBegin = 0;
    size_t m_stageEnd = 0;
    // The decoder completed the stream; its output may still be staged.
    bool m_streamDone = false;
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
