/*
 * In-memory sources and sinks that fail at a chosen point, with shortcuts that run the library
 * over byte vectors. DecodeBytes wraps its input as a source and passes it to DecodeFrom, which
 * clears the output, sets up a StreamDecoder over both ends and only then starts it. EncodeBytes
 * goes straight to the library's memory form.
 */
#include "tests/memory_streams.h"

#include "blocks/stream_encoder.h"
#include "golomb/golomb.h"

#include <algorithm>
#include <cstring>

// The library's internals, which these tests and tools reach into.
using namespace golomb::detail;

FailingSource::FailingSource(const Bytes& data, size_t failAt)
    : m_data(data), m_position(0), m_failAt(failAt), m_failed(false)
{
}

size_t FailingSource::Read(uint8_t* into, size_t size)
{
    const size_t limit = std::min(m_failAt, m_data.size());
    // Nothing past `failAt` is delivered: with 10 bytes and `failAt` 6, reads of 4 give 4, then 2,
    // then 0.
    const size_t count = std::min(size, limit - std::min(limit, m_position));
    std::memcpy(into, m_data.data() + m_position, count);
    m_position += count;
    // Only a short read that has reached `failAt` is a failure; a `failAt` beyond the data leaves
    // a plain end of input.
    m_failed = count < size && m_position >= m_failAt;
    return count;
}

bool FailingSource::Rewind()
{
    m_position = 0;
    return true;
}

bool FailingSink::Write(const uint8_t* data, size_t size)
{
    // A write that would pass the capacity is refused whole, with nothing stored.
    if (m_written.size() + size > m_capacity)
        return false;
    m_written.insert(m_written.end(), data, data + size);
    return true;
}

golomb::Status DecodeFrom(golomb::Source& input, Bytes& output, StreamDecoder::Window window,
                          size_t blockLimit, uint64_t* streamBytes, bool vectorLanes)
{
    output.clear();
    golomb::detail::VectorSink sink(output);
    StreamDecoder decoder(&input, &sink);
    decoder.SetWindow(window);
    decoder.SetVectorLanes(vectorLanes);
    // Cut into blocks, the stream is decoded by three threads whatever the
    // cores, so that the join of blocks from several threads is tested on
    // any machine.
    if (blockLimit != 0)
    {
        decoder.SetBlockLimit(blockLimit);
        decoder.SetThreads(3);
    }
    const golomb::Status status = decoder.Decode();
    if (streamBytes)
        *streamBytes = status == golomb::Status::Complete ? decoder.StreamBytes() : 0;
    return status;
}

golomb::Status DecodeBytes(const Bytes& file, Bytes& output, StreamDecoder::Window window,
                           size_t blockLimit, uint64_t* streamBytes, bool vectorLanes)
{
    golomb::detail::MemorySource input(file.data(), file.size());
    return DecodeFrom(input, output, window, blockLimit, streamBytes, vectorLanes);
}

golomb::Status EncodeBytes(const Bytes& input, Bytes& output)
{
    return golomb::Encode(input.data(), input.size(), output);
}
