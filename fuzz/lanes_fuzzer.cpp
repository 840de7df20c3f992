// Repeats the code stream of arbitrary bytes into a stream long enough for
// the vector lanes and holds them to the scalar loop, which the decode
// target holds to the bit-by-bit model: the same bytes, the same outcome.
// Without AVX-512 VBMI, VBMI2 and IFMA there are no lanes to compare; the target
// says so once and tests nothing.
#include "tests/memory_streams.h"

#include <algorithm>
#include <cstdio>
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
    Bytes longer(file.begin(), file.begin() + long(headerBytes));
    if (all)
        std::fill(longer.begin() + 2, longer.begin() + 6, 0xFF);
    while (longer.size() < kLongStream)
        longer.insert(longer.end(), file.begin() + long(headerBytes), file.end());
    return longer;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!VectorLanesAvailable())
    {
        static bool told = false;
        if (!told)
            std::fprintf(stderr,
                         "lanes_fuzzer: no AVX-512 VBMI, VBMI2 and IFMA here: nothing tested\n");
        told = true;
        return 0;
    }
    const Bytes longer = Lengthened(Bytes(data, data + size), size % 2 == 0);
    if (longer.empty())
        return 0;
    Bytes inLanes, scalar;
    uint64_t endInLanes = 0, endScalar = 0;
    const golomb::Status lanes =
        DecodeBytes(longer, inLanes, StreamDecoder::Window::Sampled, 0, &endInLanes, true);
    const golomb::Status alone =
        DecodeBytes(longer, scalar, StreamDecoder::Window::Sampled, 0, &endScalar, false);
    if (lanes != alone || inLanes != scalar || endInLanes != endScalar)
        std::abort();
    return 0;
}
