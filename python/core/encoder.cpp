// The reusable encoder: a counting pass, then the coding pass in pieces.
#include "python/core/encoder.h"

#include "python/core/buffers.h"
#include "python/core/errors.h"
#include "python/core/shared_object.h"

#include <golomb.h>

#include <mutex>
#include <new>

namespace py = pybind11;

namespace golomb_python
{
namespace
{
// Owns one golomb_encoder, which keeps its state between calls. Both methods lock m_mutex before
// touching it, since they give up the GIL while the library works.
class Encoder
{
public:
    Encoder() : m_encoder(golomb_encoder_create())
    {
        if (!m_encoder)
            throw std::bad_alloc();
    }
    ~Encoder() { golomb_encoder_free(m_encoder); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    void Count(const py::object& data)
    {
        ObjectLock lock(m_mutex);
        const Buffer input(data);
        golomb_status status;
        {
            // The scope ends before Check, which needs the GIL to raise. `input` outlives it, so
            // the view stays held while other threads run.
            py::gil_scoped_release released;
            status = golomb_encoder_count(m_encoder, input.Data(), input.Size());
        }
        Check(status);
    }

    // One call on data[pos:] into at most `room` bytes: (complete, pos,
    // output), `complete` once the stream's last byte is out.
    py::tuple Run(const py::object& data, size_t pos, size_t room, bool atEnd)
    {
        ObjectLock lock(m_mutex);
        const Buffer input(data);
        // A position equal to the size is allowed and gives the library no input: with 10 bytes,
        // 10 passes and 11 raises ValueError.
        if (pos > input.Size())
            throw py::value_error("position past the data");
        // No other thread can reach this object yet, so it may be filled without the GIL and
        // resized afterwards.
        py::bytes output = NewBytes(room);
        golomb_in in = {input.Data(), input.Size(), pos};
        golomb_out out = {BytesData(output), room, 0};
        golomb_status status;
        {
            py::gil_scoped_release released;
            status = golomb_encoder_run(m_encoder, &in, &out, atEnd);
        }
        Check(status);
        // Cuts the object to what was written: with a room of 100 and out.pos at 40, 40 bytes are
        // returned.
        ResizeBytes(output, out.pos);
        return py::make_tuple(status == GOLOMB_COMPLETE, in.pos, output);
    }

private:
    golomb_encoder* m_encoder;
    std::mutex m_mutex;
};
} // namespace

void BindEncoder(py::module_& module)
{
    py::class_<Encoder> type(module, "Encoder");
    type.def(py::init<>())
        .def("count", &Encoder::Count, py::arg("data"))
        .def("run", &Encoder::Run, py::arg("data"), py::arg("pos"), py::arg("room"),
             py::arg("at_end"));
    RefuseCopies(type, "Encoder");
}
} // namespace golomb_python
