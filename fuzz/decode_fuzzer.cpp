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
    const CodecStatus status = DecodeBytes(
        file, output, size % 2 ? GolombDecoder::Window::Wide : GolombDecoder::Window::Narrow,
        size % 3 == 0 ? 0 : 1 + size / (1 + size % 50));
    const ReferenceResult expected = ReferenceDecode(file);
    if (output != expected.output)
        std::abort();
    if ((status == CodecStatus::Complete) != expected.complete)
        std::abort();
    if (status != CodecStatus::Complete && status != CodecStatus::Truncated)
        std::abort();
    if (size >= 6)
    {
        const std::uint32_t count = file[2] | std::uint32_t(file[3]) << 8 |
                                    std::uint32_t(file[4]) << 16 | std::uint32_t(file[5]) << 24;
        if (output.size() > count)
            std::abort();
    }
    return 0;
}
