#pragma once

#include "decoder/golomb_decoder.h"
#include "decoder/golomb_format.h"
#include "tests/reference_decoder.h"

#include <wx/stream.h>

// An input stream over a byte vector whose reads fail, as a disk error would,
// once `failAt` bytes have been delivered.
class FailingInputStream : public wxInputStream
{
public:
    FailingInputStream(const Bytes& data, size_t failAt);

protected:
    size_t OnSysRead(void* buffer, size_t size) override;

private:
    Bytes m_data;
    size_t m_position;
    size_t m_failAt;
};

// An output stream that takes `capacity` bytes and fails every write after.
class FailingOutputStream : public wxOutputStream
{
public:
    explicit FailingOutputStream(size_t capacity);
    const Bytes& Written() const { return m_written; }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override;

private:
    Bytes m_written;
    size_t m_capacity;
};

// Decodes `file` from memory into `output`, with the fast loop's lookup
// window chosen as `window` says, reading blocks of at most `blockLimit`
// bytes where it is not 0.
CodecStatus DecodeBytes(const Bytes& file, Bytes& output,
                        GolombDecoder::Window window = GolombDecoder::Window::Sampled,
                        size_t blockLimit = 0);
CodecStatus DecodeStream(wxInputStream& input, Bytes& output,
                         GolombDecoder::Window window = GolombDecoder::Window::Sampled,
                         size_t blockLimit = 0);

// Encodes `input` from memory into `output`.
CodecStatus EncodeBytes(const Bytes& input, Bytes& output);
