#pragma once

#include "golomb/stream.h"

#include <wx/stream.h>

// wx streams as the coders' source and sink: how the programs, which name
// and open their files with wx, hand them to the coders.
class WxSource : public golomb::Source
{
public:
    // The second pass starts where the first did: a stream already partly
    // read is coded from there.
    explicit WxSource(wxInputStream* stream)
        : m_stream(stream), m_start(stream->IsSeekable() ? stream->TellI() : wxInvalidOffset),
          m_failed(false)
    {
    }

    size_t Read(uint8_t* into, size_t size) override
    {
        m_stream->Read(into, size);
        const size_t got = m_stream->LastRead();
        if (got < size && m_stream->GetLastError() == wxSTREAM_READ_ERROR)
            m_failed = true;
        return got;
    }
    bool Failed() const override { return m_failed; }
    bool Rewind() override
    {
        return m_start != wxInvalidOffset && m_stream->SeekI(m_start) != wxInvalidOffset;
    }
    int64_t Length() const override
    {
        const wxFileOffset length = m_stream->GetLength();
        return length == wxInvalidOffset || m_start == wxInvalidOffset ? -1
                                                                       : int64_t(length - m_start);
    }

private:
    wxInputStream* m_stream;
    wxFileOffset m_start; // where the stream stood, or wxInvalidOffset for a pipe
    bool m_failed;
};

class WxSink : public golomb::Sink
{
public:
    explicit WxSink(wxOutputStream* stream) : m_stream(stream) {}

    // A write the system took only in part (a disk that filled, a file
    // size limit reached) is no error to wx and logs nothing: the rest is
    // written again, and that write fails with the system's reason, which
    // wx logs.
    bool Write(const uint8_t* data, size_t size) override
    {
        while (size > 0)
        {
            m_stream->Write(data, size);
            const size_t wrote = m_stream->LastWrite();
            if (wrote == 0 || m_stream->GetLastError() == wxSTREAM_WRITE_ERROR)
                return false;
            data += wrote;
            size -= wrote;
        }
        return true;
    }

private:
    wxOutputStream* m_stream;
};
