#pragma once

#include <golomb.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// The C interface's reader over bytes in memory, which rewinds and tells
// its length, and a writer that keeps nothing: for tests of the streaming
// calls. `data` must outlive it.
class CMemoryReader
{
public:
    explicit CMemoryReader(const std::vector<uint8_t>& data) : m_data(data), m_at(0), m_reader()
    {
        m_reader.context = this;
        m_reader.read = [](void* context, void* buffer, size_t size) -> size_t
        {
            CMemoryReader& self = *static_cast<CMemoryReader*>(context);
            const size_t count = std::min(size, self.m_data.size() - self.m_at);
            std::copy_n(self.m_data.begin() + long(self.m_at), count,
                        static_cast<uint8_t*>(buffer));
            self.m_at += count;
            return count;
        };
        m_reader.rewind = [](void* context) -> int
        {
            static_cast<CMemoryReader*>(context)->m_at = 0;
            return 0;
        };
        m_reader.length = [](void* context) -> int64_t
        { return int64_t(static_cast<CMemoryReader*>(context)->m_data.size()); };
    }
    CMemoryReader(const CMemoryReader&) = delete;
    CMemoryReader& operator=(const CMemoryReader&) = delete;

    const golomb_reader* Reader() const { return &m_reader; }

    static const golomb_writer* Discard()
    {
        static const golomb_writer discard = {
            [](void*, const void*, size_t) -> int { return 0; }, nullptr, {}};
        return &discard;
    }

private:
    const std::vector<uint8_t>& m_data;
    size_t m_at;
    golomb_reader m_reader;
};
