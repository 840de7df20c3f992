#pragma once

#include <wx/wfstream.h>

// A file input stream that reads straight into the caller's buffer.
// wxInputStream::Read zero-fills the whole buffer before every read, to make
// room for bytes given back with Ungetch; nothing here gives bytes back, and
// for blocks of a megabyte the fill costs a few percent of a run.
class FileInputStream : public wxFileInputStream
{
public:
    explicit FileInputStream(const wxString& path) : wxFileInputStream(path) {}

    // As wxInputStream::Read: reads until `size` bytes arrived or the file
    // ended or failed, and LastRead() tells how many arrived.
    wxInputStream& Read(void* buffer, size_t size) override
    {
        m_lastcount = 0;
        char* const into = static_cast<char*>(buffer);
        while (m_lastcount < size)
        {
            const size_t got = OnSysRead(into + m_lastcount, size - m_lastcount);
            if (got == 0)
                break;
            m_lastcount += got;
        }
        return *this;
    }
};
