#pragma once

#include "app/common/file_at.h"
#include "golomb/stream.h"

#include <sys/stat.h>

#include <string>
#include <vector>

// Where one file's output goes. A named output is written into a file
// without a name in its own directory (O_TMPFILE), made before the input is
// read, and given its name only by Commit, so that no failure, signal or
// SIGKILL leaves a partial file or a temporary one behind. Where the file
// system has no unnamed files, a hidden temporary name stands in, removed
// on failure and on SIGINT, SIGTERM and SIGHUP. Standard output, and a
// named output that is a device or a FIFO, are written as they are.
class SafeOutput : public golomb::Sink
{
public:
    // `path`, once committed; an empty name is standard output. `replace`
    // lets Commit put the file in place of one of that name, which it
    // otherwise refuses, however late that came.
    SafeOutput(const FileAt& path, bool replace);
    ~SafeOutput() override { Abandon(); }
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;

    // Makes the unnamed file, or opens a device or FIFO as it stands; false
    // with `error` set when it cannot, or when the name is too long for its
    // directory.
    bool Open(std::string& error);
    bool Write(const uint8_t* data, size_t size) override;

    // Closes the output; a file is first given the permission bits, owner
    // and times of `like` (when not null), synced when `sync`, and then given
    // its name. False with `error` set when any step failed ("already
    // exists; not overwritten" when the name was taken meanwhile); nothing
    // of the output then stays.
    bool Commit(const struct stat* like, bool sync, std::string& error);
    // Drops the output, if it is a file not yet committed; standard output,
    // a device or a FIFO is sent what it was given.
    void Abandon();

    uint64_t Written() const { return m_written; }
    // The system's error number of the first failed write, or 0.
    int WriteErrno() const { return m_errno; }
    // True when the output is a file of its own, made by Commit: only then
    // do its bytes stay once the input is gone.
    bool IsFile() const { return !m_path.name.empty() && !m_inPlace; }

private:
    // Writes smaller than this are gathered into one: a small file's
    // header, code stream and last byte then cost one call, not three.
    static const size_t kGatherBytes = 64 << 10;

    // Writes what was gathered; false, with m_errno set, when that failed.
    bool Flush();
    bool OpenNamedTemporary(const std::string& directory, const std::string& base,
                            std::string& error);
    // Gives the finished file its name; the errno of the failure, or 0.
    int Name();
    // Gives the unnamed file the output's name; the errno of the failure, or 0.
    int LinkUnnamed();
    // Puts the unnamed file in place of the file `m_path` names; the errno
    // of the failure, or 0.
    int ReplaceWithUnnamed();
    // Closes a device or FIFO opened by name; the errno of the close, or 0.
    int CloseInPlace();

    FileAt m_path;
    bool m_replace;
    std::string m_temporary; // the stand-in name, where there are no unnamed files
    int m_fd;
    bool m_inPlace; // a named device or FIFO, opened as it stands
    bool m_unnamed; // an O_TMPFILE file not yet named
    int m_errno;    // of the first failed write, or 0
    uint64_t m_written;
    std::vector<uint8_t> m_gathered; // accepted, not yet written
};
