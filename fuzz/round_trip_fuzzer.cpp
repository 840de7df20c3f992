// Encodes arbitrary bytes, decodes the result and demands the bytes back.
#include "blocks/stream_encoder.h"
#include "tests/memory_streams.h"

#include <cstdlib>

// The library's internals, which these tests and tools reach into.
using namespace golomb::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes input(data, data + size);
    golomb::detail::MemorySource source(input.data(), input.size());
    Bytes encoded;
    golomb::detail::VectorSink sink(encoded);
    StreamEncoder encoder(&source);
    // Inputs this short code a byte at a time; one size in four goes through
    // the pair table that long inputs use.
    encoder.SetAlwaysPairs(size % 4 == 0);
    if (encoder.Encode(&sink) != golomb::Status::Complete)
        std::abort();
    Bytes decoded;
    if (DecodeBytes(encoded, decoded) != golomb::Status::Complete || decoded != input)
        std::abort();
    return 0;
}
