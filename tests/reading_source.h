#pragma once

#include "blocks/memory_source.h"
#include "golomb/stream.h"

#include <cstddef>
#include <cstdint>

// A source over bytes in memory that the coders can only Read, as they read
// a file: never in place. The base of sources that read in pieces or fail.
class ReadingSource : public golomb::Source
{
public:
    ReadingSource(const uint8_t* data, size_t size) : m_memory(data, size) {}

    size_t Read(uint8_t* into, size_t size) override { return m_memory.Read(into, size); }
    bool Failed() const override { return false; }
    bool Rewind() override { return m_memory.Rewind(); }
    int64_t Length() const override { return m_memory.Length(); }

private:
    golomb::detail::MemorySource m_memory;
};
