#pragma once

#include "golomb/stream.h"

#include <sys/stat.h>

#include <cstdint>
#include <vector>

// An open descriptor as the coders' source, read from where it stands: a
// standard input that a shell command has already partly read is coded from
// there, and a second pass starts where the first did, not at the file's
// start. The errno of a failed read is kept for the message.
//
// It also reads joined streams one after another. The decoder reads ahead in
// whole blocks, past the end of the stream it decodes: NextStream goes back to
// just after that end, by seeking in a regular file and, in a pipe, by giving
// again the bytes it keeps of the latest reads.
class DescriptorSource : public golomb::Source
{
public:
    // `fd` stays the caller's. `joinedStreams` keeps what NextStream needs.
    // `opened`, when given, is the status of a regular file the caller has
    // just opened, so standing at its start: nothing to ask the system again.
    DescriptorSource(int fd, bool joinedStreams, const struct stat* opened = nullptr);

    size_t Read(uint8_t* into, size_t size) override;
    bool Failed() const override { return m_errno != 0; }
    // Back to where the current stream began; only in a regular file.
    bool Rewind() override;
    // What was left of a regular file, as it was opened, from where the
    // current stream began.
    int64_t Length() const override;
    // The errno of the failed read, or 0.
    int Errno() const { return m_errno; }

    // Ends the current stream, which took its first `streamBytes` bytes
    // (whole ones: the next stream starts at a byte boundary), and starts the
    // next one right after them. False when nothing follows, or on a failure.
    bool NextStream(uint64_t streamBytes);

private:
    // Reads from the descriptor, again after EINTR, until `size` bytes came,
    // the input ended or a read failed.
    size_t ReadDescriptor(uint8_t* into, size_t size);

    int m_fd;
    bool m_regular;
    int64_t m_size;                 // a regular file's, when it was opened
    int64_t m_offset;               // the descriptor's, in a regular file
    bool m_ended;                   // a read returned nothing: the input's end
    bool m_keepRecent;              // a pipe whose streams NextStream will separate
    int64_t m_streamStart;          // the offset where the current stream began, in a regular file
    uint64_t m_streamRead;          // bytes handed out since the current stream began
    std::vector<uint8_t> m_pending; // read already, to be handed out before the descriptor's
    size_t m_pendingAt;
    std::vector<uint8_t> m_recent; // the latest bytes handed out, in a pipe
    int m_errno;
};
