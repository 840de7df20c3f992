#pragma once

#include <wx/defs.h>

#include <cstddef>
#include <memory>

// A heap buffer of fixed size, left uninitialised: its pages cost neither
// time nor memory until they are written, so a small file never pays for the
// large blocks the codecs keep ready. Every user writes before it reads.
class ByteBuffer
{
public:
    explicit ByteBuffer(size_t size) : m_data(new wxUint8[size]), m_size(size) {}

    wxUint8* data() { return m_data.get(); }
    const wxUint8* data() const { return m_data.get(); }
    size_t size() const { return m_size; }

private:
    std::unique_ptr<wxUint8[]> m_data;
    size_t m_size;
};
