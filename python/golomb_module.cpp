// golomb._golomb: the compiled core of the Python package, over the C
// interface. The GIL is released while any coding runs; buffers are taken
// through the buffer protocol, never copied on the way in.
#include <golomb.h>
#include <pybind11/pybind11.h>

#include <sys/mman.h>

#include <new>
#include <vector>

namespace py = pybind11;

namespace
{
// A C-contiguous view of any object with the buffer protocol: bytes,
// bytearray, memoryview, numpy arrays.
class Buffer
{
public:
    explicit Buffer(const py::object& object)
    {
        if (PyObject_GetBuffer(object.ptr(), &m_view, PyBUF_C_CONTIGUOUS) != 0)
            throw py::error_already_set();
    }
    ~Buffer() { PyBuffer_Release(&m_view); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    const uint8_t* Data() const { return static_cast<const uint8_t*>(m_view.buf); }
    size_t Size() const { return size_t(m_view.len); }

private:
    Py_buffer m_view;
};

// Outputs this large are mapped in huge pages where the kernel has them on
// request: a fresh 64 MiB output otherwise takes 16,384 page faults, which
// cost more here than coding it (some microseconds each on this machine).
const size_t kHugePage = 2 << 20;
const size_t kHugeOutput = 4 * kHugePage;

// A bytes object of `size` bytes to fill, and then cut to what was filled.
py::bytes NewBytes(size_t size)
{
    PyObject* const bytes = PyBytes_FromStringAndSize(nullptr, Py_ssize_t(size));
    if (!bytes)
        throw py::error_already_set();
    if (size >= kHugeOutput)
    {
        // Only whole huge pages inside the buffer; the advice is a hint.
        const uintptr_t from = reinterpret_cast<uintptr_t>(PyBytes_AS_STRING(bytes));
        const uintptr_t start = (from + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
        const uintptr_t end = (from + size) & ~uintptr_t(kHugePage - 1);
        if (end > start)
            madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
    return py::reinterpret_steal<py::bytes>(bytes);
}

uint8_t* BytesData(py::bytes& bytes)
{
    return reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(bytes.ptr()));
}

void CutBytes(py::bytes& bytes, size_t size)
{
    PyObject* object = bytes.release().ptr();
    if (_PyBytes_Resize(&object, Py_ssize_t(size)) != 0)
        throw py::error_already_set();
    bytes = py::reinterpret_steal<py::bytes>(object);
}

py::object Error()
{
    return py::module_::import("golomb").attr("GolombError");
}

[[noreturn]] void RaiseTruncated()
{
    PyErr_SetString(PyExc_EOFError, "Compressed data ended before the end-of-stream marker was "
                                    "reached");
    throw py::error_already_set();
}

// Raises what a status other than complete, or a call for more, means in
// Python: EOFError for a truncation, MemoryError, else GolombError.
void Check(golomb_status status)
{
    switch (status)
    {
    case GOLOMB_COMPLETE:
    case GOLOMB_NEED_MORE:
        return;
    case GOLOMB_TRUNCATED:
        RaiseTruncated();
    case GOLOMB_OUT_OF_MEMORY:
        throw std::bad_alloc();
    default:
        PyErr_SetString(Error().ptr(), golomb_status_text(status));
        throw py::error_already_set();
    }
}

py::bytes Compress(const py::object& data)
{
    const Buffer input(data);
    const size_t bound = golomb_encode_bound(input.Size());
    if (bound == 0)
        Check(GOLOMB_TOO_LARGE);
    py::bytes output = NewBytes(bound);
    uint8_t* const into = BytesData(output);
    size_t size = 0;
    golomb_status status;
    {
        py::gil_scoped_release released;
        status = golomb_encode(input.Data(), input.Size(), into, bound, &size);
    }
    Check(status);
    CutBytes(output, size);
    return output;
}

// Every joined stream, one after another; a stream that is cut short, or
// bytes after the last one that are no whole stream, raise EOFError.
py::bytes Decompress(const py::object& data)
{
    const Buffer input(data);
    py::list streams;
    size_t offset = 0;
    do
    {
        const uint8_t* const at = input.Data() + offset;
        const size_t left = input.Size() - offset;
        golomb_header header;
        size_t headerBytes = 0;
        Check(golomb_read_header(at, left, &header, &headerBytes));
        // A code word takes a bit at least: a count the data cannot hold is
        // a truncation, found before any memory is taken for it.
        if (uint64_t(header.symbol_count) > 8 * uint64_t(left - headerBytes))
            RaiseTruncated();
        py::bytes output = NewBytes(header.symbol_count);
        uint8_t* const into = BytesData(output);
        size_t used = 0;
        golomb_status status;
        {
            py::gil_scoped_release released;
            status = golomb_decode(at, left, into, header.symbol_count, nullptr, &used);
        }
        Check(status);
        streams.append(output);
        offset += used;
    } while (offset < input.Size());
    if (streams.size() == 1)
        return streams[0];
    return py::bytes("").attr("join")(streams);
}

py::dict ReadHeader(const py::object& data)
{
    const Buffer input(data);
    golomb_header header;
    size_t headerBytes = 0;
    Check(golomb_read_header(input.Data(), input.Size(), &header, &headerBytes));
    py::dict found;
    found["divisor"] = header.divisor;
    found["table"] = py::bytes(reinterpret_cast<const char*>(header.table), header.table_size);
    found["symbol_count"] = header.symbol_count;
    found["header_size"] = headerBytes;
    return found;
}

// One call of a reusable context on data[pos:] into at most `room` bytes:
// (complete, pos, output), `complete` when a stream's last symbol was
// written or its file finished.
template <class Context>
py::tuple RunPiece(golomb_status (*run)(Context*, golomb_in*, golomb_out*, int), Context* context,
                   const py::object& data, size_t pos, size_t room, bool atEnd)
{
    const Buffer input(data);
    if (pos > input.Size())
        throw py::value_error("position past the data");
    py::bytes output = NewBytes(room);
    golomb_in in = {input.Data(), input.Size(), pos};
    golomb_out out = {BytesData(output), room, 0};
    golomb_status status;
    {
        py::gil_scoped_release released;
        status = run(context, &in, &out, atEnd);
    }
    Check(status);
    CutBytes(output, out.pos);
    return py::make_tuple(status == GOLOMB_COMPLETE, in.pos, output);
}

// The reusable decoder, one call a piece: what the Python decompressor's
// contract is built from.
class Decoder
{
public:
    Decoder() : m_decoder(golomb_decoder_create())
    {
        if (!m_decoder)
            throw std::bad_alloc();
    }
    ~Decoder() { golomb_decoder_free(m_decoder); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    py::tuple Run(const py::object& data, size_t pos, size_t room, bool atEnd)
    {
        return RunPiece(&golomb_decoder_run, m_decoder, data, pos, room, atEnd);
    }

private:
    golomb_decoder* m_decoder;
};

// The reusable encoder: a counting pass, then the coding pass in pieces.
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
        const Buffer input(data);
        golomb_status status;
        {
            py::gil_scoped_release released;
            status = golomb_encoder_count(m_encoder, input.Data(), input.Size());
        }
        Check(status);
    }

    py::tuple Run(const py::object& data, size_t pos, size_t room, bool atEnd)
    {
        return RunPiece(&golomb_encoder_run, m_encoder, data, pos, room, atEnd);
    }

private:
    golomb_encoder* m_encoder;
};
} // namespace

PYBIND11_MODULE(_golomb, module)
{
    module.doc() = "The compiled core of the golomb package.";
    module.attr("library_version") = golomb_version();
    module.def("compress", &Compress, py::arg("data"));
    module.def("decompress", &Decompress, py::arg("data"));
    module.def("read_header", &ReadHeader, py::arg("data"));
    py::class_<Decoder>(module, "Decoder")
        .def(py::init<>())
        .def("run", &Decoder::Run, py::arg("data"), py::arg("pos"), py::arg("room"),
             py::arg("at_end"));
    py::class_<Encoder>(module, "Encoder")
        .def(py::init<>())
        .def("count", &Encoder::Count, py::arg("data"))
        .def("run", &Encoder::Run, py::arg("data"), py::arg("pos"), py::arg("room"),
             py::arg("at_end"));
}
