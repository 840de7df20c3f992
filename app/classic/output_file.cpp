#include "app/classic/output_file.h"

#include "app/common/interruption.h"
#include "app/common/output_policy.h"

#include <wx/strconv.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

std::string SystemName(const wxFileName& path)
{
    return std::string(path.GetFullPath().mb_str(wxConvISO8859_1));
}

bool IsStandardOutput(const wxFileName& path)
{
    return NamesDescriptor(SystemName(path).c_str(), STDOUT_FILENO);
}

OutputFile::OutputFile(const wxFileName& path, bool isStandardOutput)
    : m_path(path), m_isStandardOutput(isStandardOutput), m_openFailed(false)
{
}

OutputFile::~OutputFile()
{
    Keep();
}

wxOutputStream* OutputFile::Open()
{
    const InterruptionsHeld held;
    if (m_isStandardOutput)
        m_stream.reset(new wxFileOutputStream(STDOUT_FILENO));
    else
        m_stream.reset(new wxFileOutputStream(m_path.GetFullPath()));
    m_openFailed = !m_stream->IsOk();
    if (m_openFailed)
        return nullptr;
    struct stat opened;
    // The file truncated is the one the name leads to: when the name is a
    // symbolic link, the link is not the run's to remove, its target is.
    char target[PATH_MAX];
    if (!m_isStandardOutput && fstat(m_stream->GetFile()->fd(), &opened) == 0 &&
        S_ISREG(opened.st_mode) && realpath(SystemName(m_path).c_str(), target))
    {
        m_removable = target;
        RemoveOnInterruption(AT_FDCWD, m_removable.c_str());
    }
    return m_stream.get();
}

golomb::Status CloseOutput(wxOutputStream& output, golomb::Status status)
{
    // Closing reports errors that the writes themselves could not, such as a
    // full disk on a network file system.
    return output.Close() ? status : golomb::Status::WriteError;
}

golomb::Status OutputFile::Close(golomb::Status status)
{
    return m_stream ? CloseOutput(*m_stream, status) : status;
}

void OutputFile::Remove()
{
    Keep();
    if (!m_removable.empty())
        unlink(m_removable.c_str());
    m_removable.clear();
}

void OutputFile::Keep()
{
    RemoveOnInterruption(AT_FDCWD, nullptr);
}
