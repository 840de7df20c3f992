#pragma once

#include "format/library_heap.h"
#include "format/populate_pages.h"

#include <cstdint>

#include <cstddef>
#include <memory>

namespace golomb::detail
{

// A heap buffer of fixed size, left uninitialised: its pages cost neither
// time nor memory until they are written, so a small file never pays for the
// large blocks the codecs keep ready. Every user writes before it reads.
class ByteBuffer
{
public:
    explicit ByteBuffer(size_t size)
        : m_data(static_cast<uint8_t*>(HeapAllocate(size))), m_size(size), m_populated(0)
    {
    }

    uint8_t* data() { return m_data.get(); }
    const uint8_t* data() const { return m_data.get(); }
    size_t size() const { return m_size; }

    // Maps the pages under the first `bytes` ahead of writing them, in one
    // call for all: a user asks for what it is about to fill, so a buffer
    // pays for no page it never uses. Asking again for no more is free.
    void Populate(size_t bytes)
    {
        if (bytes > m_size)
            bytes = m_size;
        if (bytes <= m_populated)
            return;
        PopulatePages(m_data.get(), bytes);
        m_populated = bytes;
    }

private:
    struct Free
    {
        void operator()(uint8_t* data) const { HeapFree(data); }
    };
    std::unique_ptr<uint8_t, Free> m_data;
    size_t m_size;
    size_t m_populated; // the most bytes Populate was asked for
};

} // namespace golomb::detail
