#pragma once

#include <wx/defs.h>
#include <wx/stream.h>

#include <mutex>

// Hands the blocks of a stream out to several threads, each reading into its
// own buffer, for work that does not care in which order the blocks come:
// every thread then reads and works on cache it owns, and no thread waits
// for another except while one reads.
class SharedBlocks
{
public:
    // Stops handing out blocks once more than `limit` bytes were read.
    SharedBlocks(wxInputStream* stream, wxUint64 limit);

    // Reads the next block, up to `size` bytes, into `into`; 0 once the
    // stream has ended or failed, or more than the limit was read.
    size_t Next(wxUint8* into, size_t size);

    // Bytes read so far.
    wxUint64 Total();
    bool Failed();

private:
    wxInputStream* m_stream;
    std::mutex m_mutex;
    const wxUint64 m_limit;
    wxUint64 m_total;
    bool m_ended;
    bool m_failed;
};
