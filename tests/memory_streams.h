#pragma once

#include "blocks/stream_decoder.h"
#include "golomb/stream.h"
#include "lib/memory_io.h"
#include "tests/reference_decoder.h"

// The library's internals, which these tests and tools reach into.
using namespace golomb::detail;

// A source over a byte vector whose reads fail, as a disk error would, once
// `failAt` bytes have been delivered.
class FailingSource : public golomb::Source
{
public:
    FailingSource(const Bytes& data, size_t failAt);
    size_t Read(uint8_t* into, size_t size) override;
    bool Failed() const override { return m_failed; }
    bool Rewind() override;

private:
    Bytes m_data;
    size_t m_position;
    size_t m_failAt;
    bool m_failed;
};

// A sink that takes `capacity` bytes and fails every write after.
class FailingSink : public golomb::Sink
{
public:
    explicit FailingSink(size_t capacity) : m_capacity(capacity) {}
    bool Write(const uint8_t* data, size_t size) override;

private:
    Bytes m_written;
    size_t m_capacity;
};

// Decodes `file` from memory into `output`, with the fast loop's lookup
// window chosen as `window` says, reading blocks of at most `blockLimit`
// bytes where it is not 0, in vector lanes where `vectorLanes` and the
// processor allow. Where `streamBytes` is given, it receives the length of
// a complete stream (to the byte its last code word ends in), else 0.
golomb::Status DecodeBytes(const Bytes& file, Bytes& output,
                           StreamDecoder::Window window = StreamDecoder::Window::Sampled,
                           size_t blockLimit = 0, uint64_t* streamBytes = nullptr,
                           bool vectorLanes = true);
golomb::Status DecodeFrom(golomb::Source& input, Bytes& output,
                          StreamDecoder::Window window = StreamDecoder::Window::Sampled,
                          size_t blockLimit = 0, uint64_t* streamBytes = nullptr,
                          bool vectorLanes = true);

// Encodes `input` from memory into `output`.
golomb::Status EncodeBytes(const Bytes& input, Bytes& output);
