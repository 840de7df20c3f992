#include "app/golomb/file_jobs.h"

#include "app/common/file_kinds.h"
#include "app/common/printable.h"
#include "app/common/progress_line.h"
#include "app/common/spooled_source.h"
#include "app/common/unnamed_file.h"
#include "app/golomb/descriptor_source.h"
#include "app/golomb/held_output.h"
#include "app/golomb/safe_output.h"
#include "golomb/golomb.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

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

bool SameTime(const struct timespec& one, const struct timespec& other)
{
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// A sink that keeps nothing: -t and -l only want the outcome.
class NullSink : public golomb::Sink
{
public:
    bool Write(const uint8_t*, size_t) override { return true; }
};

} // namespace

// An open input: a named file, or standard input.
struct FileJobs::Input
{
    explicit Input(const std::string& name)
        : fd(name == kStdin ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC)),
          error(fd < 0 ? errno : 0), regular(false)
    {
        regular = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    }
    ~Input()
    {
        if (fd > STDERR_FILENO)
            close(fd);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The permission bits, owner and times an output takes: a named regular
    // file's.
    const struct stat* Like(const std::string& name) const
    {
        return regular && name != kStdin ? &info : nullptr;
    }

    int fd;           // -1 when the file could not be opened
    int error;        // why it could not
    struct stat info; // when it was opened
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

Outcome FileJobs::CoderFailed(const std::string& name, golomb::Status status, int readErrno,
                              const SafeOutput& output, const std::string& outputName) const
{
    if (status == golomb::Status::WriteError && output.WriteErrno() != 0)
        return Fail(OutputShown(outputName), std::strerror(output.WriteErrno()));
    if (status == golomb::Status::ReadError && readErrno != 0)
        return Fail(name, std::strerror(readErrno));
    return Fail(name, golomb::StatusText(status));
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
            return m_line.recursive ? Walk(name) : Warn(name, "is a directory -- ignored");
        // A device is read to no end, or spooled toward 4 GiB: only when asked.
        if (IsDevice(info) && !m_line.force)
            return Warn(name, "is a device -- ignored; use -f to read it");
    }
    return RunOne(name);
}

Outcome FileJobs::RunOne(const std::string& name)
{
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

// Every regular file below `directory`, in name order; symbolic links,
// to directories or not, are not followed.
Outcome FileJobs::Walk(const std::string& directory)
{
    DIR* const listing = opendir(directory.c_str());
    if (!listing)
        return Fail(directory, std::strerror(errno));
    std::vector<std::string> names;
    while (const dirent* const entry = readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    const std::string prefix = directory.back() == '/' ? directory : directory + "/";
    Outcome worst = Outcome::Done;
    for (const std::string& name : names)
    {
        const std::string path = prefix + name;
        struct stat info;
        Outcome outcome = Outcome::Done;
        if (lstat(path.c_str(), &info) != 0)
            outcome = Fail(path, std::strerror(errno));
        else if (S_ISDIR(info.st_mode))
            outcome = Walk(path);
        else if (!S_ISREG(info.st_mode))
            continue;
        // Restoring takes the files that have the suffix, and only those.
        else if (m_line.mode != CommandLine::Mode::Compress && !EndsWith(path, m_line.suffix))
            continue;
        else
            outcome = RunOne(path);
        worst = std::max(worst, outcome);
    }
    return worst;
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

// Refuses early to overwrite without -f, and always to overwrite the input.
// The output itself takes its name only if the name is still free then (see
// SafeOutput). A device or a FIFO is written into, never replaced.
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
    if (m_line.force || WrittenWithoutForce(output))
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
    if (input.fd < 0)
        return Fail(name, std::strerror(input.error));
    SafeOutput output(outputName, m_line.force);
    std::string error;
    if (!output.Open(error))
        return Fail(outputName, error);
    DescriptorSource file(input.fd, false, input.Like(name));
    std::unique_ptr<SpooledSource> spool;
    if (!Rereadable(input.fd, input.regular ? &input.info : nullptr))
        spool.reset(new SpooledSource(file, TemporaryDirectory()));
    ProgressLine progress(name == kStdin ? "(stdin)" : name.c_str(), m_line.verbosity > 0);
    golomb::Options options;
    options.threads = m_line.threads;
    options.progress = progress.Report();
    golomb::Report report;
    const golomb::Status status = golomb::EncodeStream(
        spool ? static_cast<golomb::Source&>(*spool) : file, output, options, &report);
    ProgressLine::Clear();
    if (spool && spool->CopyErrno() != 0)
        return Fail(name, "could not write a temporary copy of the input in " +
                              Printable(TemporaryDirectory()) + ": " +
                              std::strerror(spool->CopyErrno()));
    if (status != golomb::Status::Complete)
        return CoderFailed(name, status, file.Errno(), output, outputName);
    return Deliver(name, input, output, outputName, Saving(report.inputBytes, output.Written()),
                   m_line.removeInput, "compressed");
}

std::string FileJobs::KeepReason(const std::string& name, const Input& input,
                                 const char* doing) const
{
    struct stat named;
    struct stat now;
    const bool same = lstat(name.c_str(), &named) == 0 && fstat(input.fd, &now) == 0 &&
                      named.st_dev == now.st_dev && named.st_ino == now.st_ino;
    if (S_ISLNK(named.st_mode) && !m_line.force)
        return "is a symbolic link -- not removed";
    if (!S_ISLNK(named.st_mode) && !S_ISREG(named.st_mode))
        return "is not a regular file -- not removed";
    // What the output holds was read from this file: if it grew or changed,
    // or the name now stands for another file, the difference is kept only
    // in the input.
    if (!S_ISLNK(named.st_mode) &&
        (!same || now.st_size != input.info.st_size || !SameTime(now.st_mtim, input.info.st_mtim)))
        return std::string("changed while it was being ") + doing + " -- not removed";
    if (!S_ISLNK(named.st_mode) && named.st_nlink > 1 && !m_line.force)
    {
        const unsigned long others = named.st_nlink - 1;
        return "has " + std::to_string(others) + " other link" + (others == 1 ? "" : "s") +
               " -- not removed";
    }
    return "";
}

Outcome FileJobs::Deliver(const std::string& name, const Input& input, SafeOutput& output,
                          const std::string& outputName, const std::string& saving, bool remove,
                          const char* doing)
{
    // Bytes sent to a device or a FIFO are not kept anywhere: the input
    // stays, as with -c.
    remove = remove && output.IsFile() && name != kStdin;
    const std::string keep = remove ? KeepReason(name, input, doing) : "";
    remove = remove && keep.empty();
    std::string error;
    if (!output.Commit(input.Like(name), remove, error))
        return Fail(OutputShown(outputName), error);
    Tell(name, saving + (outputName.empty() ? "" : " -- created " + Printable(outputName)));
    if (!keep.empty())
        return Warn(name, keep);
    if (remove && unlink(name.c_str()) != 0)
        return Fail(name, std::strerror(errno));
    return Outcome::Done;
}

FileJobs::Streams FileJobs::DecodeStreams(const std::string& name, DescriptorSource& input,
                                          golomb::Sink* output, Outcome& failure) const
{
    ProgressLine progress(name == kStdin ? "(stdin)" : name.c_str(), m_line.verbosity > 0);
    golomb::Options options;
    options.threads = m_line.threads;
    options.progress = progress.Report();
    Streams streams = {golomb::Status::Complete, 0, 0, 0, golomb::Header(), false};
    NullSink none;
    golomb::Report report;
    streams.status = golomb::DecodeStream(input, output ? *output : none, options, &report);
    streams.first = report.header;
    while (streams.status == golomb::Status::Complete)
    {
        ++streams.count;
        streams.symbols += report.header.symbolCount;
        streams.bytes += report.streamBytes;
        if (!input.NextStream(report.streamBytes))
            break;
        // A later stream's symbols count only once it proves complete; a
        // test or a listing keeps none, and holds none back.
        std::unique_ptr<HeldOutput> held(output ? new HeldOutput() : nullptr);
        const golomb::Status later = golomb::DecodeStream(
            input, held ? static_cast<golomb::Sink&>(*held) : none, options, &report);
        if (later == golomb::Status::Truncated)
        {
            streams.trailing = true;
            break;
        }
        if (held && held->Errno() != 0)
        {
            failure = Fail(name, "could not hold a joined stream's output in " +
                                     Printable(TemporaryDirectory()) + ": " +
                                     std::strerror(held->Errno()));
            break;
        }
        if (later == golomb::Status::Complete && held && !held->Release(*output))
            streams.status = golomb::Status::WriteError;
        else
            streams.status = later;
    }
    ProgressLine::Clear();
    // NextStream stops at a failed read as at the end.
    if (streams.status == golomb::Status::Complete && input.Failed())
        streams.status = golomb::Status::ReadError;
    return streams;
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
    if (input.fd < 0)
        return Fail(name, std::strerror(input.error));
    SafeOutput output(outputName, m_line.force);
    std::string error;
    if (!testing && !output.Open(error))
        return Fail(outputName, error);
    DescriptorSource file(input.fd, true, input.Like(name));
    Outcome failure = Outcome::Done;
    const Streams streams = DecodeStreams(name, file, testing ? nullptr : &output, failure);
    if (failure != Outcome::Done)
        return failure;
    const golomb::Status status = streams.status;
    if (testing)
    {
        if (status != golomb::Status::Complete)
            return CoderFailed(name, status, file.Errno(), output, outputName);
        Tell(name, "OK");
        return streams.trailing ? Warn(name, "trailing data ignored") : Outcome::Done;
    }
    // A truncated file's complete symbols stay only when asked for, and the
    // run still fails.
    if (status != golomb::Status::Complete)
    {
        if (m_line.keepPartial && status == golomb::Status::Truncated &&
            !output.Commit(input.Like(name), false, error))
            Fail(OutputShown(outputName), error);
        return CoderFailed(name, status, file.Errno(), output, outputName);
    }
    // The ignored bytes are kept nowhere else: the input then stays.
    const Outcome delivered =
        Deliver(name, input, output, outputName,
                input.regular ? Saving(output.Written(), uint64_t(input.info.st_size)) : "done",
                m_line.removeInput && !streams.trailing, "restored");
    if (delivered == Outcome::Failed || !streams.trailing)
        return delivered;
    return Warn(name, m_line.removeInput ? "trailing data ignored -- not removed"
                                         : "trailing data ignored");
}

Outcome FileJobs::List(const std::string& name)
{
    Input input(name);
    if (input.fd < 0)
        return Fail(name, std::strerror(input.error));
    // Where a stream ends shows only by decoding it: the streams are
    // counted and their symbols totalled that way.
    DescriptorSource file(input.fd, true, input.Like(name));
    const SafeOutput unused("", false);
    Outcome failure = Outcome::Done;
    const Streams streams = DecodeStreams(name, file, nullptr, failure);
    if (failure != Outcome::Done)
        return failure;
    if (streams.status != golomb::Status::Complete)
        return CoderFailed(name, streams.status, file.Errno(), unused, "");
    // A pipe's length is that of its streams: trailing bytes are not
    // counted there.
    const uint64_t bytes = input.regular ? uint64_t(input.info.st_size) : streams.bytes;
    if (m_listed++ == 0)
        std::cout << "streams divisor  table     symbols  compressed   ratio  name\n";
    char row[128];
    // A file of several streams has no one divisor or table.
    const std::string divisor =
        streams.count == 1 ? std::to_string(streams.first.divisor) : std::string("-");
    const std::string table =
        streams.count == 1 ? std::to_string(streams.first.table.size()) : std::string("-");
    std::snprintf(row, sizeof row, "%7d %7s %6s %11llu %11llu %7s  ", streams.count,
                  divisor.c_str(), table.c_str(), static_cast<unsigned long long>(streams.symbols),
                  static_cast<unsigned long long>(bytes), Saving(streams.symbols, bytes).c_str());
    std::cout << row << Shown(name) << '\n';
    m_listedSymbols += streams.symbols;
    m_listedBytes += bytes;
    return streams.trailing ? Warn(name, "trailing data ignored") : Outcome::Done;
}

void FileJobs::Finish()
{
    if (m_listed < 2)
        return;
    char row[128];
    std::snprintf(row, sizeof row, "%7s %7s %6s %11llu %11llu %7s  total\n", "", "", "",
                  static_cast<unsigned long long>(m_listedSymbols),
                  static_cast<unsigned long long>(m_listedBytes),
                  Saving(m_listedSymbols, m_listedBytes).c_str());
    std::cout << row;
}
