#pragma once

#include "golomb/stream.h"

#include <cstring>

namespace golomb::detail
{

// A sink into a caller's buffer of fixed capacity: a write that does not fit
// fails, writes nothing, and says so. Final, as MemorySource is: the block
// layer asks where its next bytes land, and no sink that writes elsewhere
// may be taken for one.
class BufferSink final : public golomb::Sink
{
public:
    BufferSink(void* dst, size_t capacity)
        : m_dst(static_cast<uint8_t*>(dst)), m_capacity(capacity), m_size(0), m_full(false)
    {
    }

    bool Write(const uint8_t* data, size_t size) override
    {
        if (size > m_capacity - m_size)
        {
            m_full = true;
            return false;
        }
        if (size > 0)
            std::memcpy(m_dst + m_size, data, size);
        m_size += size;
        return true;
    }

    // Where the next write lands, and the room from there.
    uint8_t* Next() const { return m_dst + m_size; }
    size_t Room() const { return m_capacity - m_size; }

    size_t Size() const { return m_size; }
    bool Full() const { return m_full; }

private:
    uint8_t* m_dst;
    size_t m_capacity;
    size_t m_size;
    bool m_full;
};

} // namespace golomb::detail
