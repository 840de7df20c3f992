#pragma once

#include "golomb/stream.h"

#include <sys/stat.h>

#include <string>

// True when `path` names an existing entry that is neither a regular file
// nor a directory, such as /dev/null or a FIFO: an output there is written
// where it stands, since putting a file in its place would destroy it (the
// device node itself, when run as root).
bool WrittenInPlace(const std::string& path);

// Where one file's output goes. A named output is written under a temporary
// name in its own directory and renamed into place only by Commit, so that
// a failure or a signal never leaves a partial file under the output name;
// the temporary goes on any failure or interruption. Standard output, and a
// named output that is a device or a FIFO, are written as they are.
class SafeOutput : public golomb::Sink
{
public:
    // Standard output.
    SafeOutput();
    // `path`, once committed.
    explicit SafeOutput(const std::string& path);
    ~SafeOutput() override { Abandon(); }

    // Creates the temporary, or opens a device or FIFO as it stands; false
    // with `error` set when it cannot.
    bool Open(std::string& error);
    bool Write(const uint8_t* data, size_t size) override;

    // Closes the output; a file is first synced when `sync`, given the
    // permission bits, owner and times of `like` (when not null) and then
    // renamed into place. False with `error` set when any step failed; the
    // temporary is gone.
    bool Commit(const struct stat* like, bool sync, std::string& error);
    // Removes the temporary, if there is one.
    void Abandon();

    uint64_t Written() const { return m_written; }
    // The system's error number of the first failed write, or 0.
    int WriteErrno() const { return m_errno; }
    // True when the output is a file of its own, made by Commit: only then
    // do its bytes stay once the input is gone.
    bool IsFile() const { return !m_path.empty() && !m_inPlace; }

private:
    // Closes a device or FIFO opened by name; the system's error number of
    // the close, or 0.
    int CloseInPlace();

    std::string m_path;
    std::string m_temporary;
    int m_fd;
    bool m_inPlace; // a named device or FIFO, opened as it stands
    int m_errno;    // of the first failed write, or 0
    uint64_t m_written;
};
