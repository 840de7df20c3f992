#pragma once

#include <string>

// A file system mounted for one test, unmounted at the end of its scope:
// a small tmpfs (a disk that fills), or a FUSE view of a directory through
// bindfs (a file system without unnamed files). Mounting needs root, and
// FUSE needs /dev/fuse; Mounted() says whether it worked.
class ScratchMount
{
public:
    // A tmpfs of `kib` KiB at `where`.
    static ScratchMount Tmpfs(const std::string& where, int kib);
    // `source` seen through FUSE at `where`.
    static ScratchMount Fuse(const std::string& source, const std::string& where);
    ~ScratchMount();
    ScratchMount(ScratchMount&& other) noexcept;
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool Mounted() const { return m_mounted; }
    // Why it could not be mounted.
    const std::string& Why() const { return m_why; }

private:
    ScratchMount(const std::string& where, bool mounted, const std::string& why);

    std::string m_where;
    bool m_mounted;
    std::string m_why;
};
