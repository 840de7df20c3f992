#pragma once

#include <wx/defs.h>
#include <wx/stream.h>

// Reads up to `size` bytes into `into` and returns how many arrived; sets
// `failed` when none did because the stream failed, so that a failed read
// never passes for the end of the input.
inline size_t ReadBlock(wxInputStream* stream, wxUint8* into, size_t size, bool& failed)
{
    stream->Read(into, size);
    const size_t got = stream->LastRead();
    failed = got == 0 && stream->GetLastError() == wxSTREAM_READ_ERROR;
    return got;
}

// Writes `size` bytes; false unless the stream took them all.
inline bool WriteBlock(wxOutputStream* stream, const wxUint8* data, size_t size)
{
    stream->Write(data, size);
    return stream->LastWrite() == size && stream->GetLastError() != wxSTREAM_WRITE_ERROR;
}
