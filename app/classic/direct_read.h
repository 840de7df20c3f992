#pragma once

#include <wx/stream.h>
#include <wx/wfstream.h>

// An input stream that reads straight into the caller's buffer.
// wxInputStream::Read zero-fills the whole buffer before every read, to make
// room for bytes given back with Ungetch; nothing here gives bytes back, and
// the fill of every block costs a few percent of a run.
template <class Stream> class DirectRead : public Stream
{
public:
    using Stream::Stream;

    // As wxInputStream::Read: reads until `size` bytes arrived or the input
    // ended or failed, and LastRead() tells how many arrived.
    wxInputStream& Read(void* buffer, size_t size) override
    {
        this->m_lastcount = 0;
        char* const into = static_cast<char*>(buffer);
        while (this->m_lastcount < size)
        {
            const size_t got = this->OnSysRead(into + this->m_lastcount, size - this->m_lastcount);
            if (got == 0)
                break;
            this->m_lastcount += got;
        }
        return *this;
    }
};

typedef DirectRead<wxFileInputStream> FileInputStream;
