// Decodes arbitrary bytes and holds the decoder to the bit-by-bit model: the
// same bytes, the same outcome, never more bytes than the header announces.
#include "tests/memory_streams.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes file(data, data + size);
    Bytes output;
    // Both lookup windows, one for odd sizes and one for even; for two sizes
    // in three, the input in 1 to 50 blocks, so that code words run across
    // them.
    const golomb::Status status = DecodeBytes(
        file, output, size % 2 ? StreamDecoder::Window::Wide : StreamDecoder::Window::Narrow,
        size % 3 == 0 ? 0 : 1 + size / (1 + size % 50));
    const ReferenceResult expected = ReferenceDecode(file);
    if (output != expected.output)
        std::abort();
    if ((status == golomb::Status::Complete) != expected.complete)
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
