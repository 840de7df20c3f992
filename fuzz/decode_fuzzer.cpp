// Decodes arbitrary bytes and holds the decoder to the bit-by-bit model: the
// same bytes, the same outcome, never more bytes than the header announces.
#include "tests/memory_streams.h"

#include <cstdlib>

// The library's internals, which these tests and tools reach into.
using namespace golomb::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes file(data, data + size);
    Bytes output;
    // Most inputs take the memory form: one block, one thread, buffers the
    // size of the input, the narrow lookup window. One size in eight goes
    // through the wide window, whose table takes four times as long to
    // build, one in eight through the loop that takes a word a lookup, one
    // in eight chooses as the programs do (short streams then
    // take no table), and one in eight is read in 2 to 50 blocks by three
    // threads, so that code words run across blocks and the join is covered:
    // starting threads for an input is what slows a target most.
    const size_t blocks = size % 8 == 0 ? 2 + size % 49 : 1;
    const StreamDecoder::Window window = size % 8 == 1   ? StreamDecoder::Window::Wide
                                         : size % 8 == 3 ? StreamDecoder::Window::Sampled
                                         : size % 8 == 5 ? StreamDecoder::Window::OneWord
                                                         : StreamDecoder::Window::Narrow;
    uint64_t streamBytes = 0;
    const golomb::Status status =
        DecodeBytes(file, output, window, blocks == 1 ? 0 : 1 + size / blocks, &streamBytes);
    const ReferenceResult expected = ReferenceDecode(file);
    if (output != expected.output)
        std::abort();
    if ((status == golomb::Status::Complete) != expected.complete ||
        streamBytes != (expected.complete ? expected.streamBytes : 0))
        std::abort();
    if (status != golomb::Status::Complete && status != golomb::Status::Truncated)
        std::abort();
    golomb::Header header;
    size_t headerBytes;
    if (golomb::ReadHeader(data, size, header, headerBytes) == golomb::Status::Complete &&
        output.size() > header.symbolCount)
        std::abort();
    return 0;
}
