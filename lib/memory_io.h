#pragma once

#include "blocks/memory_source.h"
#include "golomb/stream.h"

#include <vector>

// Inside golomb::detail, as every internal: a program that defines its own
// golomb::VectorSink must not replace the library's in a static link.
namespace golomb::detail
{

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
