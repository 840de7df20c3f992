#pragma once

// Restores and makes files compressed with a Golomb code over a table of
// byte values: in memory, or streaming through a Source and a Sink. The C++
// face of the library; <golomb.h> is the C one, the stable ABI.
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
#include <functional>
#include <memory>
#include <vector>

namespace golomb
{

// How a streaming run works.
struct Options
{
    // 1: the calling thread alone; N: N threads; 0: one a core, up to 4. A stream
    // that fits one block runs on the calling thread whatever is set.
    int threads = 0;
    // Called once a block, from any of the run's threads, one call at a
    // time: `done` of `total` units of work (symbols when decoding; bytes
    // read over both passes when encoding, with `total` 0 when the length
    // is unknown), and the bytes written so far.
    std::function<void(uint64_t done, uint64_t total, uint64_t written)> progress;
};

// What a streaming run found.
struct Report
{
    Header header;            // of the stream decoded or written
    uint64_t streamBytes = 0; // the compressed stream's length: another may follow it
    uint64_t inputBytes = 0;  // bytes read; for the encoder, the bytes counted
    uint64_t outputBytes = 0; // bytes written
};

// Restores the compressed stream at the start of `data`, on the calling
// thread. `out` then holds exactly the symbols whose code words were
// complete in it: Truncated when the data ends inside the header, the table
// or before the announced symbol count.
GOLOMB_API Status Decode(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Makes the smallest compressed file the format allows for `data`, on the
// calling thread: the same bytes that golomb-encode writes. TooLarge past
// kMaxSymbols bytes.
GOLOMB_API Status Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Decodes from `input` to `output` in blocks of at most 128 KiB, with
// memory bounded whatever the size. The output is exactly what Decode gives;
// on a failure, what was written before it stays written. The input may be
// read past the stream's end: `report` (when given) says where it ended.
// JoinedDecoder decodes the streams that follow.
// What the source or the sink throws reaches the caller, every thread of
// the run stopped; std::bad_alloc when memory or a thread could not be had.
GOLOMB_API Status DecodeStream(Source& input, Sink& output, const Options& options = Options(),
                               Report* report = nullptr);

// Decodes the streams joined in `input` one after another. The input is
// read once, front to back, from where it stands: the bytes read past one
// stream's end are kept for the next, so the source needs no Rewind.
// Throws std::bad_alloc when memory could not be had, or what the source's
// Length throws.
class GOLOMB_API JoinedDecoder
{
public:
    explicit JoinedDecoder(Source& input, const Options& options = Options());
    ~JoinedDecoder();
    JoinedDecoder(const JoinedDecoder&) = delete;
    JoinedDecoder& operator=(const JoinedDecoder&) = delete;

    // Decodes the next stream into `output`, as DecodeStream does.
    // Truncated with report->inputBytes 0 when the input ended right after
    // the stream before: no stream is left. After any status but Complete,
    // every later call returns it again. Exceptions as DecodeStream.
    Status Next(Sink& output, Report* report = nullptr);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Encodes `input`, which it reads twice (counting, then coding), so the
// source must be able to rewind. The file holds exactly the bytes the first
// pass counted: bytes added later are left out, and a second pass that finds
// fewer bytes or other byte counts is InputChanged. ReadError when the source
// cannot rewind. Nothing is written before the first pass ends. Exceptions
// as DecodeStream.
GOLOMB_API Status EncodeStream(Source& input, Sink& output, const Options& options = Options(),
                               Report* report = nullptr);

} // namespace golomb
