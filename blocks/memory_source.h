#pragma once

#include "golomb/stream.h"

#include <cstddef>
#include <cstdint>

#include <cstring>

// Inside golomb::detail, as every internal: a program that defines its own
// golomb::MemorySource must not replace the library's in a static link.
namespace golomb::detail
{

// A source over bytes in memory; it can be read any number of times. The
// block layer reads it in place where a block allows (SharedBlocks): final,
// so that a source that reads otherwise, a piece at a time or with
// failures, is never taken for one and read past its Read.
class MemorySource final : public golomb::Source
{
public:
    MemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_position(0) {}

    size_t Read(uint8_t* into, size_t size) override
    {
        const size_t count = Available(size);
        if (count > 0)
            std::memcpy(into, m_data + m_position, count);
        m_position += count;
        return count;
    }

    // What Read would give for `size`, where it lies, when at least
    // `margin` bytes of the data lie before it and after it, for readers
    // that look a little past a block's ends; null, having taken nothing,
    // where they do not or nothing is left.
    const uint8_t* ReadInPlace(size_t size, size_t margin, size_t& count)
    {
        count = Available(size);
        if (count == 0 || m_position < margin || m_size - m_position - count < margin)
        {
            count = 0;
            return nullptr;
        }
        const uint8_t* const at = m_data + m_position;
        m_position += count;
        return at;
    }

    // Where the next `size` bytes lie, and how many of them there are,
    // without taking them.
    const uint8_t* Ahead(size_t size, size_t& count) const
    {
        count = Available(size);
        return m_data + m_position;
    }

    bool Failed() const override { return false; }
    bool Rewind() override
    {
        m_position = 0;
        return true;
    }
    int64_t Length() const override { return int64_t(m_size); }

private:
    size_t Available(size_t size) const
    {
        return size < m_size - m_position ? size : m_size - m_position;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_position;
};

} // namespace golomb::detail
