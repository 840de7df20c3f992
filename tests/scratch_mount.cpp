#include "tests/scratch_mount.h"

#include "tests/process_runner.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

ScratchMount::ScratchMount(const std::string& where, bool mounted, const std::string& why)
    : m_where(where), m_mounted(mounted), m_why(why)
{
}

ScratchMount::ScratchMount(ScratchMount&& other) noexcept
    : m_where(other.m_where), m_mounted(other.m_mounted), m_why(other.m_why)
{
    other.m_mounted = false;
}

ScratchMount::~ScratchMount()
{
    if (m_mounted)
        umount2(m_where.c_str(), MNT_DETACH);
}

ScratchMount ScratchMount::Tmpfs(const std::string& where, int kib)
{
    mkdir(where.c_str(), 0755);
    const std::string options = "size=" + std::to_string(kib) + "k";
    if (mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return ScratchMount(where, false,
                            std::string("cannot mount a tmpfs: ") + std::strerror(errno));
    return ScratchMount(where, true, "");
}

ScratchMount ScratchMount::Fuse(const std::string& source, const std::string& where)
{
    mkdir(where.c_str(), 0755);
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
        return ScratchMount(where, false, "FUSE needs root and /dev/fuse");
    // The daemon must not hold the pipe the runner reads to its end. With
    // hard_remove an open file that is unlinked goes at once, instead of
    // waiting as .fuse_hidden* until its last close, which reaches the
    // daemon only after the process that held it has died.
    const ProcessResult bound = RunShell("/usr/bin/bindfs -o hard_remove " + Quoted(source) + " " +
                                         Quoted(where) + " > /dev/null");
    if (bound.exitCode != 0)
        return ScratchMount(where, false, "bindfs failed: " + bound.err);
    return ScratchMount(where, true, "");
}
