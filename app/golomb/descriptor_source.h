#pragma once

#include "golomb/stream.h"

#include <sys/stat.h>

#include <cstdint>

// An open descriptor as the coders' source, read from where it stands: a
// standard input that a shell command has already partly read is coded from
// there, and a second pass starts where the first did, not at the file's
// start. The errno of a failed read is kept for the message.
class DescriptorSource : public golomb::Source
{
public:
    // `fd` stays the caller's. `opened`, when given, is the status of a
    // regular file the caller has just opened, so standing at its start:
    // nothing to ask the system again.
    explicit DescriptorSource(int fd, const struct stat* opened = nullptr);

    size_t Read(uint8_t* into, size_t size) override;
    bool Failed() const override { return m_errno != 0; }
    // Back to where reading began; only in a regular file.
    bool Rewind() override;
    // What was left of a regular file, as it was opened, from where
    // reading began.
    int64_t Length() const override;
    // The errno of the failed read, or 0.
    int Errno() const { return m_errno; }

private:
    int m_fd;
    bool m_regular;
    int64_t m_size;  // a regular file's, when it was opened
    int64_t m_start; // the offset where reading began, in a regular file
    bool m_ended;    // a read returned nothing: the input's end
    int m_errno;
};
