#pragma once

#include "golomb/stream.h"

#include <cstring>
#include <vector>

// Inside golomb::detail, as every internal: a program that defines its own
// golomb::MemorySource must not replace the library's in a static link.
namespace golomb::detail
{

// A source over bytes in memory; it can be read any number of times.
class MemorySource : public golomb::Source
{
public:
    MemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_position(0) {}

    size_t Read(uint8_t* into, size_t size) override
    {
        const size_t count = size < m_size - m_position ? size : m_size - m_position;
        if (count > 0)
            std::memcpy(into, m_data + m_position, count);
        m_position += count;
        return count;
    }
    bool Failed() const override { return false; }
    bool Rewind() override
    {
        m_position = 0;
        return true;
    }
    int64_t Length() const override { return int64_t(m_size); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position;
};

// A sink that appends to a vector.
class VectorSink : public golomb::Sink
{
public:
    explicit VectorSink(std::vector<uint8_t>& out) : m_out(out) {}

    bool Write(const uint8_t* data, size_t size) override
    {
        m_out.insert(m_out.end(), data, data + size);
        return true;
    }

private:
    std::vector<uint8_t>& m_out;
};

} // namespace golomb::detail
