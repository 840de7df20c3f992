#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

typedef std::vector<std::uint8_t> Bytes;

// The format decoded the slow and obvious way, one bit at a time, straight
// from a byte vector: the yardstick the real decoder is compared against.
struct ReferenceResult
{
    Bytes output;
    bool complete; // false when the file ends before the data it announces
    // Complete: the bytes up to the one the last code word ends in.
    std::size_t streamBytes;
};

ReferenceResult ReferenceDecode(const Bytes& file);
