/*
 * Lets the coders read and write through C callbacks by translating return codes into the Source
 * and Sink conventions. Each adapter refers to the caller's struct, which must outlive it. A
 * failed read is remembered and stops further calls to read, while the sink counts the bytes its
 * callback accepted.
 */
#pragma once

#include "golomb/stream.h"
#include <golomb.h>

namespace golomb::detail
{

// The C interface's reader and writer as the coders' source and sink.
class CallbackSource : public golomb::Source
{
public:
    explicit CallbackSource(const golomb_reader& reader) : m_reader(reader), m_failed(false) {}

    size_t Read(uint8_t* into, size_t size) override
    {
        if (m_failed)
            return 0;
        const size_t got = m_reader.read(m_reader.context, into, size);
        // A count above the request is a failure too: 65 bytes reported for a buffer of 64 would
        // send the coder past its end.
        m_failed = got == size_t(-1) || got > size;
        return m_failed ? 0 : got;
    }
    bool Failed() const override { return m_failed; }
    bool Rewind() override { return m_reader.rewind && m_reader.rewind(m_reader.context) == 0; }
    int64_t Length() const override
    {
        // -1 stands for an unknown length.
        return m_reader.length ? m_reader.length(m_reader.context) : -1;
    }

private:
    const golomb_reader& m_reader;
    bool m_failed;
};

class CallbackSink : public golomb::Sink
{
public:
    explicit CallbackSink(const golomb_writer& writer) : m_writer(writer), m_written(0) {}

    bool Write(const uint8_t* data, size_t size) override
    {
        // A refused block adds nothing to the count, even if the callback wrote part of it.
        if (m_writer.write(m_writer.context, data, size) != 0)
            return false;
        m_written += size;
        return true;
    }
    uint64_t Written() const { return m_written; }

private:
    const golomb_writer& m_writer;
    uint64_t m_written;
};

} // namespace golomb::detail
