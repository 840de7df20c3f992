#pragma once

#include <cstdint>

#include <cstddef>
#include <memory>

// A heap buffer of fixed size, left uninitialised: its pages cost neither
// time nor memory until they are written, so a small file never pays for the
// large blocks the codecs keep ready. Every user writes before it reads.
class ByteBuffer
{
public:
    explicit ByteBuffer(size_t size) : m_data(new uint8_t[size]), m_size(size) {}

    uint8_t* data() { return m_data.get(); }
    const uint8_t* data() const { return m_data.get(); }
    size_t size() const { return m_size; }

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size;
};
