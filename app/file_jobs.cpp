#include "app/file_jobs.h"

#include "app/direct_read.h"
#include "app/printable.h"
#include "app/progress_line.h"
#include "app/safe_output.h"
#include "app/same_file.h"
#include "app/spooled_input.h"
#include "app/status_text.h"
#include "blocks/stream_decoder.h"
#include "blocks/stream_encoder.h"
#include "wxio/wx_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

namespace
{
const char* const kStdin = "-";

std::string Shown(const std::string& name)
{
    return name == kStdin ? "(stdin)" : Printable(name);
}

// An output's name in messages; empty stands for standard output.
std::string OutputShown(const std::string& outputName)
{
    return outputName.empty() ? "(stdout)" : outputName;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A read that stopped for a failure, not for the end of the input.
bool ReadFailed(const wxInputStream& stream)
{
    return stream.GetLastError() == wxSTREAM_READ_ERROR;
}

// True for an output that is written into with no -f: a character device
// such as /dev/null, or a FIFO. A block device holds data of its own, and
// needs -f like any existing file.
bool NeedsNoForce(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode));
}

// A sink that keeps nothing: -t only wants the outcome.
class NullSink : public golomb::Sink
{
public:
    bool Write(const uint8_t*, size_t size) override
    {
        m_written += size;
        return true;
    }
    uint64_t Written() const { return m_written; }

private:
    uint64_t m_written = 0;
};

} // namespace

// An open input: a named file, or standard input.
struct FileJobs::Input
{
    // The file is opened here rather than by wx, so that a failure keeps
    // the system's own reason for it.
    explicit Input(const std::string& name) : error(0), regular(false)
    {
        const int fd = name == kStdin ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
        {
            error = errno;
            return;
        }
        stream.reset(new FileInputStream(fd));
        regular = name != kStdin && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    }
    // The permission bits, owner and times an output takes: a regular file's.
    const struct stat* Like() const { return regular ? &info : nullptr; }

    std::unique_ptr<FileInputStream> stream; // null when the file could not be opened
    int error;                               // why it could not
    struct stat info;
    bool regular;
};

std::string Saving(uint64_t original, uint64_t compressed)
{
    const double saved = original == 0 ? 0 : 100.0 * (1.0 - double(compressed) / double(original));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", saved);
    return text;
}

FileJobs::FileJobs(const CommandLine& line)
    : m_line(line), m_listed(0), m_listedSymbols(0), m_listedBytes(0)
{
}

Outcome FileJobs::Warn(const std::string& name, const std::string& text) const
{
    if (m_line.verbosity > 0)
        std::cerr << "golomb: " << Shown(name) << ": " << text << std::endl;
    return Outcome::Warning;
}

Outcome FileJobs::Fail(const std::string& name, const std::string& text) const
{
    std::cerr << "golomb: " << Shown(name) << ": " << text << std::endl;
    return Outcome::Failed;
}

Outcome FileJobs::CoderFailed(const std::string& name, golomb::Status status,
                              const SafeOutput& output, const std::string& outputName) const
{
    if (status == golomb::Status::WriteError && output.WriteErrno() != 0)
        return Fail(OutputShown(outputName), std::strerror(output.WriteErrno()));
    return Fail(name, StatusText(status));
}

void FileJobs::Tell(const std::string& name, const std::string& text) const
{
    if (m_line.verbosity > 1)
        std::cerr << Shown(name) << ": " << text << std::endl;
}

Outcome FileJobs::Run(const std::string& name)
{
    if (name != kStdin)
    {
        struct stat info;
        if (stat(name.c_str(), &info) != 0)
            return Fail(name, std::strerror(errno));
        if (S_ISDIR(info.st_mode))
            return Warn(name, "is a directory -- ignored");
    }
    switch (m_line.mode)
    {
    case CommandLine::Mode::Compress:
        return Compress(name);
    case CommandLine::Mode::List:
        return List(name);
    default:
        return Restore(name);
    }
}

std::string FileJobs::OutputFor(const std::string& name, bool compress, Outcome& outcome) const
{
    if (!m_line.output.empty())
        return m_line.output;
    if (compress)
    {
        if (EndsWith(name, m_line.suffix))
        {
            outcome = Warn(name, "already has " + m_line.suffix + " suffix -- unchanged");
            return "";
        }
        return name + m_line.suffix;
    }
    if (!EndsWith(name, m_line.suffix))
    {
        outcome = Warn(name, "unknown suffix -- ignored");
        return "";
    }
    return name.substr(0, name.size() - m_line.suffix.size());
}

// Refuses to overwrite without -f, and always to overwrite the input. A
// device or a FIFO is written into, never replaced (see SafeOutput).
bool FileJobs::MayWrite(const std::string& input, const std::string& output, Outcome& outcome) const
{
    struct stat out;
    if (lstat(output.c_str(), &out) != 0)
        return true;
    if (input != kStdin && SameFile(input.c_str(), output.c_str()))
    {
        outcome = Fail(input, "input and output are the same file");
        return false;
    }
    if (m_line.force || NeedsNoForce(output))
        return true;
    outcome = Fail(output, "already exists; not overwritten");
    return false;
}

Outcome FileJobs::Compress(const std::string& name)
{
    const bool toStdout = m_line.toStdout || (name == kStdin && m_line.output.empty());
    Outcome outcome = Outcome::Done;
    const std::string outputName = toStdout ? "" : OutputFor(name, true, outcome);
    if (!toStdout && (outputName.empty() || !MayWrite(name, outputName, outcome)))
        return outcome;

    Input input(name);
    if (!input.stream)
        return Fail(name, std::strerror(input.error));
    std::unique_ptr<SpooledInputStream> spool;
    if (!Rereadable(*input.stream))
    {
        spool.reset(new SpooledInputStream(*input.stream, TemporaryDirectory()));
        if (spool->CopyFailed())
            return Fail(name, "could not write a temporary copy of the input");
    }
    WxSource source(spool ? static_cast<wxInputStream*>(spool.get()) : input.stream.get());
    ProgressLine progress(name == kStdin ? "(stdin)" : name.c_str());
    StreamEncoder encoder(&source);
    encoder.SetHelper(m_line.threads != 1);
    encoder.SetProgress(progress.Report());
    golomb::Status status = encoder.Count();
    std::unique_ptr<SafeOutput> output(toStdout ? new SafeOutput() : new SafeOutput(outputName));
    std::string error;
    if (status == golomb::Status::Complete && !output->Open(error))
        return Fail(outputName, error);
    if (status == golomb::Status::Complete)
        status = encoder.Write(output.get());
    ProgressLine::Clear();
    if (status == golomb::Status::ReadError && spool && spool->CopyFailed())
        return Fail(name, "could not write a temporary copy of the input");
    if (status != golomb::Status::Complete)
        return CoderFailed(name, status, *output, outputName);
    return Deliver(name, input, *output, outputName,
                   Saving(encoder.InputBytes(), output->Written()), m_line.removeInput);
}

Outcome FileJobs::Deliver(const std::string& name, const Input& input, SafeOutput& output,
                          const std::string& outputName, const std::string& saving, bool remove)
{
    std::string error;
    if (!output.Commit(input.Like(), remove, error))
        return Fail(OutputShown(outputName), error);
    Tell(name, saving + (outputName.empty() ? "" : " -- created " + Printable(outputName)));
    // Bytes sent to a device or a FIFO are not kept anywhere: the input
    // stays, as with -c.
    if (remove && output.IsFile() && name != kStdin && unlink(name.c_str()) != 0)
        return Fail(name, std::strerror(errno));
    return Outcome::Done;
}

Outcome FileJobs::Restore(const std::string& name)
{
    const bool testing = m_line.mode == CommandLine::Mode::Test;
    const bool toStdout =
        !testing && (m_line.toStdout || (name == kStdin && m_line.output.empty()));
    Outcome outcome = Outcome::Done;
    const bool named = !testing && !toStdout;
    const std::string outputName = named ? OutputFor(name, false, outcome) : "";
    if (named && (outputName.empty() || !MayWrite(name, outputName, outcome)))
        return outcome;

    Input input(name);
    if (!input.stream)
        return Fail(name, std::strerror(input.error));
    std::unique_ptr<golomb::Sink> output;
    SafeOutput* safe = nullptr;
    if (testing)
        output.reset(new NullSink());
    else
    {
        safe = toStdout ? new SafeOutput() : new SafeOutput(outputName);
        output.reset(safe);
        std::string error;
        if (!safe->Open(error))
            return Fail(outputName, error);
    }
    WxSource source(input.stream.get());
    ProgressLine progress(name == kStdin ? "(stdin)" : name.c_str());
    StreamDecoder decoder(&source, output.get());
    decoder.SetHelper(m_line.threads != 1);
    decoder.SetProgress(progress.Report());
    const golomb::Status status = decoder.Decode();
    ProgressLine::Clear();
    // Whole bytes after the last announced symbol hold nothing the file
    // announces: the symbols are restored, and the bytes are reported.
    const bool trailing = status == golomb::Status::Complete && decoder.HasTrailingBytes();
    if (testing)
    {
        if (status != golomb::Status::Complete)
            return Fail(name, StatusText(status));
        Tell(name, "OK");
        return trailing ? Warn(name, "trailing data ignored") : Outcome::Done;
    }
    // A truncated file's complete symbols stay only when asked for, and the
    // run still fails.
    if (status != golomb::Status::Complete)
    {
        std::string error;
        if (m_line.keepPartial && status == golomb::Status::Truncated &&
            !safe->Commit(input.Like(), false, error))
            Fail(OutputShown(outputName), error);
        return CoderFailed(name, status, *safe, outputName);
    }
    // The ignored bytes are kept nowhere else (they may be a second
    // compressed file appended to the first): the input then stays.
    const Outcome delivered =
        Deliver(name, input, *safe, outputName,
                input.regular ? Saving(safe->Written(), uint64_t(input.info.st_size)) : "done",
                m_line.removeInput && !trailing);
    if (delivered != Outcome::Done || !trailing)
        return delivered;
    return Warn(name, m_line.removeInput ? "trailing data ignored -- not removed"
                                         : "trailing data ignored");
}

Outcome FileJobs::List(const std::string& name)
{
    Input input(name);
    if (!input.stream)
        return Fail(name, std::strerror(input.error));
    uint8_t head[golomb::kMaxHeaderBytes];
    input.stream->Read(head, sizeof head);
    size_t size = input.stream->LastRead();
    golomb::Header header;
    size_t headerBytes;
    if (golomb::ReadHeader(head, size, header, headerBytes) != golomb::Status::Complete)
        return Fail(name, StatusText(ReadFailed(*input.stream) ? golomb::Status::ReadError
                                                               : golomb::Status::Truncated));
    // The compressed size: a file states it; a pipe is read to its end.
    uint64_t bytes = size;
    if (input.regular)
        bytes = uint64_t(input.info.st_size);
    else
    {
        uint8_t rest[65536];
        do
        {
            input.stream->Read(rest, sizeof rest);
            bytes += input.stream->LastRead();
        } while (input.stream->LastRead() == sizeof rest);
        if (ReadFailed(*input.stream))
            return Fail(name, StatusText(golomb::Status::ReadError));
    }
    if (m_listed++ == 0)
        std::cout << " divisor  table     symbols  compressed   ratio  name\n";
    char row[96];
    std::snprintf(row, sizeof row, "%8u %6zu %11u %11llu %7s  ", unsigned(header.divisor),
                  header.table.size(), unsigned(header.symbolCount),
                  static_cast<unsigned long long>(bytes),
                  Saving(header.symbolCount, bytes).c_str());
    std::cout << row << Shown(name) << '\n';
    m_listedSymbols += header.symbolCount;
    m_listedBytes += bytes;
    return Outcome::Done;
}

void FileJobs::Finish()
{
    if (m_listed < 2)
        return;
    char row[96];
    std::snprintf(row, sizeof row, "%8s %6s %11llu %11llu %7s  total\n", "", "",
                  static_cast<unsigned long long>(m_listedSymbols),
                  static_cast<unsigned long long>(m_listedBytes),
                  Saving(m_listedSymbols, m_listedBytes).c_str());
    std::cout << row;
}
