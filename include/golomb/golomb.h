#pragma once

// Restores and makes files compressed with a Golomb code over a table of
// byte values: in memory, or streaming through a Source and a Sink.
//
//   std::vector<uint8_t> packed, restored;
//   if (golomb::Encode(data, size, packed) != golomb::Status::Complete) ...
//   if (golomb::Decode(packed.data(), packed.size(), restored) != golomb::Status::Complete) ...
//
// Link with the `golomb::golomb` CMake target, or `pkg-config golomb`.

#include "golomb/format.h"
#include "golomb/stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace golomb
{

// How a streaming run works.
struct Options
{
    // 1 keeps the run on the calling thread; 0 lets a second thread help
    // where the machine has a second core and the input is long enough.
    int threads = 0;
};

// Restores the compressed file in `data`. `out` then holds exactly the
// symbols whose code words were complete in it: Truncated when the data ends
// inside the header, the table or before the announced symbol count.
Status Decode(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Makes the smallest compressed file the format allows for `data`: the same
// bytes that golomb-encode writes. TooLarge past kMaxSymbols bytes.
Status Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Decodes from `input` to `output` in blocks of at most 128 KiB, with
// memory bounded whatever the size. The output is exactly what Decode gives;
// on a failure, what was written before it stays written.
Status DecodeStream(Source& input, Sink& output, const Options& options = Options());

// Encodes `input`, which it reads twice (counting, then coding), so the
// source must be able to rewind. The file holds exactly the bytes the first
// pass counted: bytes added later are left out, and a second pass that finds
// fewer bytes or other byte counts is InputChanged. ReadError when the source
// cannot rewind.
Status EncodeStream(Source& input, Sink& output, const Options& options = Options());

} // namespace golomb
