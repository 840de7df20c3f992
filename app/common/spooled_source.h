#pragma once

#include "golomb/stream.h"

#include <string>

// An input that can be read only once (a pipe, a FIFO, a device, a /proc
// file), made readable twice: the first pass copies what it reads into an
// unnamed file in a temporary directory, and Rewind replays the copy. The
// copy has no name from the moment it exists, so nothing is left behind
// however the process ends; it needs room for the whole input.
class SpooledSource : public golomb::Source
{
public:
    // Makes the copy in `directory`; `source` stays the caller's.
    SpooledSource(golomb::Source& source, const std::string& directory);
    ~SpooledSource() override;

    size_t Read(uint8_t* into, size_t size) override;
    bool Failed() const override { return m_copyErrno != 0 || m_readFailed || m_source.Failed(); }
    bool Rewind() override;

    // The errno of the failure to make or write the copy, or 0: the
    // source's own failures are the source's to tell.
    int CopyErrno() const { return m_copyErrno; }

private:
    golomb::Source& m_source;
    int m_copy;
    bool m_replaying;
    bool m_readFailed; // reading the copy back
    int m_copyErrno;
};
