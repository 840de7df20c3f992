// Whole buffers in one call. Decoding walks joined streams with the
// library's joined decoder, so where a stream ends is decided there alone.
#include "python/core/one_shot.h"

#include "python/core/buffers.h"
#include "python/core/errors.h"

#include <golomb.h>

#include <cstring>
#include <memory>
#include <new>

namespace py = pybind11;

namespace golomb_python
{
namespace
{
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
    ResizeBytes(output, size);
    return output;
}

// The caller's buffer as the joined decoder's reader.
struct MemoryInput
{
    const uint8_t* data;
    size_t size;
    size_t pos;

    static size_t Read(void* context, void* buffer, size_t size)
    {
        MemoryInput& input = *static_cast<MemoryInput*>(context);
        const size_t taken = std::min(size, input.size - input.pos);
        std::memcpy(buffer, input.data + input.pos, taken);
        input.pos += taken;
        return taken;
    }
    static int64_t Length(void* context)
    {
        return int64_t(static_cast<MemoryInput*>(context)->size);
    }
};

// Room in the output bytes, sized for one stream before it is decoded.
struct OutputRoom
{
    uint8_t* data;
    size_t size;
    size_t pos;

    static int Write(void* context, const void* data, size_t size)
    {
        OutputRoom& room = *static_cast<OutputRoom*>(context);
        if (size > room.size - room.pos)
            return 1;
        std::memcpy(room.data + room.pos, data, size);
        room.pos += size;
        return 0;
    }
};

// Every joined stream, one after another: (data, trailing). The first
// stream cut short raises EOFError; a later one, or bytes that are no
// whole stream, end the data as `golomb -d` ends it: its symbols are left
// out and `trailing` is true.
py::tuple Decompress(const py::object& data)
{
    const Buffer input(data);
    MemoryInput source = {input.Data(), input.Size(), 0};
    golomb_reader reader = {};
    reader.read = &MemoryInput::Read;
    reader.length = &MemoryInput::Length;
    reader.context = &source;
    golomb_options options = {};
    options.threads = 1;
    const std::unique_ptr<golomb_joined_decoder, void (*)(golomb_joined_decoder*)> joined(
        golomb_joined_decoder_create(&reader, &options), &golomb_joined_decoder_free);
    if (!joined)
        throw std::bad_alloc();

    py::bytes output = NewBytes(0);
    size_t filled = 0;
    size_t streamStart = 0;
    bool trailing = false;
    for (bool first = true; streamStart < input.Size(); first = false)
    {
        // The header is read ahead only to size the output. A code word
        // takes a bit at least: a count the data cannot hold is a
        // truncation, found before any memory is taken for it.
        const size_t left = input.Size() - streamStart;
        golomb_header header;
        size_t headerBytes = 0;
        golomb_status status =
            golomb_read_header(input.Data() + streamStart, left, &header, &headerBytes);
        if (status == GOLOMB_COMPLETE &&
            uint64_t(header.symbol_count) > 8 * uint64_t(left - headerBytes))
            status = GOLOMB_TRUNCATED;
        golomb_report report = {};
        if (status == GOLOMB_COMPLETE)
        {
            ResizeBytes(output, filled + header.symbol_count);
            OutputRoom room = {BytesData(output), filled + header.symbol_count, filled};
            golomb_writer writer = {};
            writer.write = &OutputRoom::Write;
            writer.context = &room;
            py::gil_scoped_release released;
            status = golomb_joined_decoder_next(joined.get(), &writer, &report);
        }
        if (status == GOLOMB_TRUNCATED && !first)
        {
            trailing = true;
            break;
        }
        Check(status);
        filled += report.output_bytes;
        streamStart += report.stream_bytes;
    }
    ResizeBytes(output, filled);
    return py::make_tuple(output, trailing);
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
} // namespace

void BindOneShot(py::module_& module)
{
    module.def("compress", &Compress, py::arg("data"));
    module.def("decompress", &Decompress, py::arg("data"));
    module.def("read_header", &ReadHeader, py::arg("data"));
}
} // namespace golomb_python
