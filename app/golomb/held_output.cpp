/*
 * Spools bytes into a temporary file and later replays them into another sink, block by block.
 * Write and Release share one descriptor and its file position, so all writing comes before the
 * release. A recorded errno sticks: once it is set, both calls return false.
 */
#include "app/golomb/held_output.h"

#include "app/common/descriptor_io.h"
#include "app/common/unnamed_file.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace
{
const size_t kCopyBlock = 128 * 1024;
}

HeldOutput::HeldOutput() : m_fd(-1), m_errno(0) {}

HeldOutput::~HeldOutput()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool HeldOutput::Write(const uint8_t* data, size_t size)
{
    // Made at the first byte: most inputs hold one stream, and the try for
    // a next one finds only the input's end.
    if (m_fd < 0 && m_errno == 0)
    {
        m_fd = OpenUnnamed(TemporaryDirectory());
        m_errno = m_fd < 0 ? errno : 0;
    }
    if (m_errno == 0 && !WriteAll(m_fd, data, size))
        m_errno = errno;
    return m_errno == 0;
}

bool HeldOutput::Release(golomb::Sink& output)
{
    // No file and no error means that nothing was written, which counts as a successful release.
    if (m_fd < 0)
        return m_errno == 0;
    if (m_errno != 0 || lseek(m_fd, 0, SEEK_SET) != 0)
        return false;
    std::vector<uint8_t> block(kCopyBlock);
    for (;;)
    {
        const size_t got = ReadAll(m_fd, block.data(), block.size(), m_errno);
        if (m_errno != 0)
            return false;
        if (got == 0)
            return true;
        if (!output.Write(block.data(), got))
            return false;
    }
}
