#pragma once

#include <wx/defs.h>
#include <wx/stream.h>

#include <mutex>

// Hands the blocks of a stream out to several threads, each reading into its
// own buffer: every thread then reads and works on cache it owns, and no
// thread waits for another except while one reads. Blocks are numbered in
// stream order, for work that must put its results back in that order.
class SharedBlocks
{
public:
    // Reads no more than `limit` bytes in all.
    SharedBlocks(wxInputStream* stream, wxUint64 limit);

    // Reads the next block, up to `size` bytes, into `into`, and gives its
    // number; 0 once the stream has ended or failed, or the limit is
    // reached.
    size_t Next(wxUint8* into, size_t size, wxUint64& number);

    // Bytes read so far.
    wxUint64 Total();
    bool Failed();

private:
    wxInputStream* m_stream;
    std::mutex m_mutex;
    const wxUint64 m_limit;
    wxUint64 m_total;
    wxUint64 m_blocks; // blocks handed out
    bool m_ended;
    bool m_failed;
};
