#include "tests/memory_streams.h"

#include "decoder/golomb_decoder.h"
#include "encoder/golomb_encoder.h"

#include <wx/mstream.h>

#include <algorithm>
#include <cstring>

FailingInputStream::FailingInputStream(const Bytes& data, size_t failAt)
    : m_data(data), m_position(0), m_failAt(failAt)
{
}

size_t FailingInputStream::OnSysRead(void* buffer, size_t size)
{
    const size_t limit = std::min(m_failAt, m_data.size());
    if (m_position >= limit)
    {
        m_lasterror = m_position >= m_failAt ? wxSTREAM_READ_ERROR : wxSTREAM_EOF;
        return 0;
    }
    const size_t count = std::min(size, limit - m_position);
    std::memcpy(buffer, m_data.data() + m_position, count);
    m_position += count;
    return count;
}

FailingOutputStream::FailingOutputStream(size_t capacity) : m_capacity(capacity) {}

size_t FailingOutputStream::OnSysWrite(const void* buffer, size_t size)
{
    if (m_written.size() + size > m_capacity)
    {
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }
    const wxUint8* bytes = static_cast<const wxUint8*>(buffer);
    m_written.insert(m_written.end(), bytes, bytes + size);
    return size;
}

namespace
{
Bytes Contents(const wxMemoryOutputStream& sink)
{
    Bytes bytes(sink.GetLength());
    if (!bytes.empty())
        sink.CopyTo(bytes.data(), bytes.size());
    return bytes;
}
} // namespace

CodecStatus DecodeStream(wxInputStream& input, Bytes& output, GolombDecoder::Window window,
                         size_t blockLimit)
{
    wxMemoryOutputStream sink;
    GolombDecoder decoder(&input, &sink);
    decoder.SetWindow(window);
    if (blockLimit != 0)
        decoder.SetBlockLimit(blockLimit);
    const CodecStatus status = decoder.Decode();
    output = Contents(sink);
    return status;
}

CodecStatus DecodeBytes(const Bytes& file, Bytes& output, GolombDecoder::Window window,
                        size_t blockLimit)
{
    wxMemoryInputStream input(file.data(), file.size());
    return DecodeStream(input, output, window, blockLimit);
}

CodecStatus EncodeBytes(const Bytes& input, Bytes& output)
{
    wxMemoryInputStream source(input.data(), input.size());
    wxMemoryOutputStream sink;
    GolombEncoder encoder(&source);
    const CodecStatus status = encoder.Encode(&sink);
    output = Contents(sink);
    return status;
}
