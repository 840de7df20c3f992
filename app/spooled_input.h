#pragma once

#include "app/direct_read.h"

#include <string>

// An input that can be read only once (a pipe, a FIFO, a device, a /proc
// file), made readable twice: the first pass copies what it reads into an
// unnamed temporary file, and seeking back to the start replays the copy.
// The copy has no name from the moment it exists, so nothing is left behind
// however the process ends.
class SpooledInputStream : public DirectRead<wxInputStream>
{
public:
    // Makes the copy in `directory`.
    SpooledInputStream(wxInputStream& source, const std::string& directory);
    ~SpooledInputStream() override;

    // True when the copy could not be made, or a write to it failed; reads
    // then fail.
    bool CopyFailed() const { return m_copyFailed; }

protected:
    size_t OnSysRead(void* buffer, size_t size) override;
    // Only back to the start.
    wxFileOffset OnSysSeek(wxFileOffset position, wxSeekMode mode) override;
    wxFileOffset OnSysTell() const override { return m_position; }

private:
    size_t ReadSource(void* buffer, size_t size);
    size_t ReadCopy(void* buffer, size_t size);

    wxInputStream& m_source;
    int m_copy;
    bool m_replaying;
    bool m_copyFailed;
    wxFileOffset m_position;
};

// Where temporary files go: $TMPDIR, else /tmp.
std::string TemporaryDirectory();

// Whether a second read of the open file gives the same bytes: a regular file
// of known size. Pseudo-files of /proc and /sys report no size, or a size
// that is not their content, and may change from one read to the next.
bool Rereadable(FileInputStream& input);
