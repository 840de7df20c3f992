// Encodes arbitrary bytes, decodes the result and demands the bytes back.
#include "tests/memory_streams.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes input(data, data + size);
    Bytes encoded;
    if (EncodeBytes(input, encoded) != golomb::Status::Complete)
        std::abort();
    Bytes decoded;
    if (DecodeBytes(encoded, decoded) != golomb::Status::Complete || decoded != input)
        std::abort();
    return 0;
}
