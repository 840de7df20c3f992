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
