// Decodes arbitrary bytes and holds the decoder to the bit-by-bit model: the
// same bytes, the same outcome, never more bytes than the header announces.
#include "tests/memory_streams.h"

#include <algorithm>
#include <cstdlib>

// The library's internals, which these tests and tools reach into.
using namespace golomb::detail;

namespace
{
// Long enough for the vector lanes, which start only on stretches of 48 KiB
// and more.
const size_t kLongStream = 100 * 1024;

// The input's header and table, then its code stream repeated to
// kLongStream bytes, announcing every symbol when `all`; empty when the
// input has no code stream.
Bytes Lengthened(const Bytes& file, bool all)
{
    golomb::Header header;
    size_t headerBytes;
    if (golomb::ReadHeader(file.data(), file.size(), header, headerBytes) !=
            golomb::Status::Complete ||
        headerBytes == file.size())
        return Bytes();
    Bytes longer(file.begin(), file.begin() + headerBytes);
    if (all)
        std::fill(longer.begin() + 2, longer.begin() + 6, 0xFF);
    while (longer.size() < kLongStream)
        longer.insert(longer.end(), file.begin() + headerBytes, file.end());
    return longer;
}

// The vector lanes, where the processor has them, and the scalar loop
// decode the same long stream alike.
void CompareLanes(const Bytes& file)
{
    Bytes inLanes, scalar;
    bool trailingInLanes = false, trailingScalar = false;
    const golomb::Status lanes =
        DecodeBytes(file, inLanes, StreamDecoder::Window::Sampled, 0, &trailingInLanes, true);
    const golomb::Status alone =
        DecodeBytes(file, scalar, StreamDecoder::Window::Sampled, 0, &trailingScalar, false);
    if (lanes != alone || inLanes != scalar || trailingInLanes != trailingScalar)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes file(data, data + size);
    Bytes output;
    // Most inputs take the memory form: one block, one thread, buffers the
    // size of the input, the narrow lookup window. One size in eight goes
    // through the wide window, whose table takes four times as long to
    // build, and one in four is read in 2 to 50 blocks, so that code words run across them and
    // both threads join them.
    const size_t blocks = size % 4 == 0 ? 2 + size % 49 : 1;
    bool trailing = false;
    const golomb::Status status = DecodeBytes(
        file, output, size % 8 == 1 ? StreamDecoder::Window::Wide : StreamDecoder::Window::Narrow,
        blocks == 1 ? 0 : 1 + size / blocks, &trailing);
    const ReferenceResult expected = ReferenceDecode(file);
    if (output != expected.output)
        std::abort();
    if ((status == golomb::Status::Complete) != expected.complete || trailing != expected.trailing)
        std::abort();
    if (status != golomb::Status::Complete && status != golomb::Status::Truncated)
        std::abort();
    golomb::Header header;
    size_t headerBytes;
    if (golomb::ReadHeader(data, size, header, headerBytes) == golomb::Status::Complete &&
        output.size() > header.symbolCount)
        std::abort();
    // One input in eight is also repeated into a long stream: the scalar
    // loop, held to the model above, is the model for the lanes there.
    if (size % 8 == 3)
    {
        const Bytes longer = Lengthened(file, size % 16 == 3);
        if (!longer.empty())
            CompareLanes(longer);
    }
    return 0;
}
