/*
 * Takes each named input through the job the command line asks for and turns what happens into an
 * Outcome and a message. Run deals with directories and devices, and RunOne picks the job by mode.
 * Prepare and NamedOutput do the checks that come before coding, DecodeStreams decodes a file of
 * one or more joined streams, and CoderFailed or Deliver ends the job. An empty output name stands
 * for standard output throughout.
 */
#include "app/golomb/file_jobs.h"

#include "app/common/input_policy.h"
#include "app/common/output_policy.h"
#include "app/common/printable.h"
#include "app/common/progress_line.h"
#include "app/common/unnamed_file.h"
#include "app/golomb/descriptor_source.h"
#include "app/golomb/held_output.h"
#include "app/golomb/opened_input.h"
#include "app/golomb/output_naming.h"
#include "app/golomb/safe_output.h"
#include "app/golomb/tree_walk.h"
#include "golomb/golomb.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace
{
// A sink that keeps nothing: -t and -l only want the outcome.
class NullSink : public golomb::Sink
{
public:
    // Answers true so that the decoder takes the bytes as written and goes on.
    bool Write(const uint8_t*, size_t) override { return true; }
};
} // namespace

FileJobs::FileJobs(const CommandLine& line)
    : m_line(line), m_report(line.verbosity), m_listed(0), m_listedSymbols(0), m_listedBytes(0)
{
}

Outcome FileJobs::Run(const std::string& name)
{
    FileAt file;
    file.name = name;
    file.shown = name == "-" ? "(stdin)" : Printable(name);
    if (name != "-")
    {
        struct stat info;
        if (stat(name.c_str(), &info) != 0)
            return m_report.Fail(file.shown, std::strerror(errno));
        // Without -r a directory is only a warning; with it, the walk below hands its files to
        // RunOne.
        if (S_ISDIR(info.st_mode) && !m_line.recursive)
            return m_report.Warn(file.shown, "is a directory -- ignored");
        if (S_ISDIR(info.st_mode))
        {
            const bool compress = m_line.mode == CommandLine::Mode::Compress;
            const std::string& suffix = m_line.suffix;
            // When compressing, the walk takes any entry; in the other modes only those that end
            // in the suffix, so unrelated files in the tree raise no warnings.
            TreeWalk walk(
                m_report,
                [compress, &suffix](const std::string& entry)
                { return compress || EndsInSuffix(entry, suffix); },
                [this](const FileAt& found) { return RunOne(found, true); });
            return walk.Walk(name);
        }
        // A device is read to no end, or spooled toward 4 GiB: only when asked.
        if (IsDevice(info) && !m_line.force)
            return m_report.Warn(file.shown, "is a device -- ignored; use -f to read it");
    }
    return RunOne(file, false);
}

Outcome FileJobs::RunOne(const FileAt& file, bool walked)
{
    switch (m_line.mode)
    {
    case CommandLine::Mode::Compress:
        return Compress(file, walked);
    case CommandLine::Mode::List:
        return List(file, walked);
    // Decompress and Test share one path.
    default:
        return Restore(file, walked);
    }
}

Outcome FileJobs::Prepare(const FileAt& file, bool walked, const OpenedInput& input, bool named,
                          bool compress, FileAt& output) const
{
    output.shown = "(stdout)";
    // This test has to come first: ELOOP would otherwise be reported as a failure, though in a
    // walk it only means that the entry is no longer the regular file that was found.
    if (walked && (input.error == ELOOP || (input.error == 0 && !input.regular)))
        return m_report.Warn(file.shown, "changed while the tree was walked -- skipped");
    if (input.error != 0)
        return m_report.Fail(file.shown, std::strerror(input.error));
    // Without a named output, `output.name` is left as it came, empty, and only the shown name is
    // set.
    return named ? NamedOutput(file, input.fd, compress, output) : Outcome::Done;
}

Outcome FileJobs::NamedOutput(const FileAt& input, int inputFd, bool compress, FileAt& output) const
{
    // -o skips both suffix checks, so it can compress a file that already has the suffix or
    // restore one that lacks it.
    if (!m_line.output.empty())
    {
        output.name = m_line.output;
        output.shown = Printable(m_line.output);
    }
    else if (compress && HasSuffix(input.name, m_line.suffix))
        return m_report.Warn(input.shown,
                             "already has " + Printable(m_line.suffix) + " suffix -- unchanged");
    else if (!compress && !HasSuffix(input.name, m_line.suffix))
        return m_report.Warn(input.shown, "unknown suffix -- ignored");
    else
        output =
            compress ? CompressedName(input, m_line.suffix) : RestoredName(input, m_line.suffix);
    // The output itself takes its name only if the name is still free when
    // it is complete (see SafeOutput).
    const OutputRefused refused = RefuseOutput(inputFd, output, m_line.force);
    if (refused == OutputRefused::None)
        return Outcome::Done;
    // The same file is told by the input's name, the rest by the output's.
    return m_report.Fail(refused == OutputRefused::SameAsInput ? input.shown : output.shown,
                         RefusalText(refused));
}

Outcome FileJobs::CoderFailed(const FileAt& file, golomb::Status status, int readErrno,
                              const SafeOutput& output, const FileAt& outputName) const
{
    // The system's reason is used only when an errno was kept; a coder's failure without one falls
    // through to the general status text under the input's name.
    if (status == golomb::Status::WriteError && output.WriteErrno() != 0)
        return m_report.Fail(outputName.shown, std::strerror(output.WriteErrno()));
    if (status == golomb::Status::ReadError && readErrno != 0)
        return m_report.Fail(file.shown, std::strerror(readErrno));
    return m_report.Fail(file.shown, golomb::StatusText(status));
}

// Ends a successful run. The order protects the input: whether it may go is decided first, then
// the output is committed, and only then is the input removed, so a failed commit leaves it in
// place. A refused removal still delivers the output, and its reason is reported after the success
// line.
Outcome FileJobs::Deliver(const FileAt& file, const OpenedInput& input, SafeOutput& output,
                          const FileAt& outputName, const std::string& saving, bool remove,
                          const char* doing)
{
    // Bytes sent to a device or a FIFO are not kept anywhere: the input
    // stays, as with -c.
    remove = remove && output.IsFile() && !input.standard;
    bool failed = false;
    // When no removal is wanted, `keep` stays empty and `failed` false, so neither of the two
    // reports after the commit is made.
    const std::string keep =
        remove ? RemovalRefusal(file, input.fd, input.info, m_line.force, doing, failed) : "";
    remove = remove && keep.empty();
    std::string error;
    if (!output.Commit(input.Like(), remove, error))
        return m_report.Fail(outputName.shown, error);
    m_report.Tell(file.shown,
                  saving + (outputName.name.empty() ? "" : " -- created " + outputName.shown));
    if (failed)
        return m_report.Fail(file.shown, keep);
    if (!keep.empty())
        return m_report.Warn(file.shown, keep);
    if (!remove)
        return Outcome::Done;
    const std::string refusal = RemoveInput(file, input.fd, failed);
    if (refusal.empty())
        return Outcome::Done;
    // `failed` tells an error during the removal from a mere refusal, which is a warning.
    return failed ? m_report.Fail(file.shown, refusal) : m_report.Warn(file.shown, refusal);
}

// Decodes the first stream straight into `output` and holds back the later ones; a null `output`
// decodes without keeping anything. `failure` is set only when holding a stream fails, so the
// caller must give it a value beforehand.
FileJobs::Streams FileJobs::DecodeStreams(const FileAt& file, DescriptorSource& input,
                                          golomb::Sink* output, Outcome& failure) const
{
    ProgressLine progress(file.shown.c_str(), m_report.Verbose());
    golomb::Options options;
    options.threads = m_line.threads;
    options.progress = progress.Report();
    Streams streams = {golomb::Status::Complete, 0, 0, 0, golomb::Header(), false};
    NullSink none;
    golomb::Report report;
    golomb::JoinedDecoder joined(input, options);
    streams.status = joined.Next(output ? *output : none, &report);
    streams.first = report.header;
    // Each pass counts the stream that has just proved complete and then tries the next. For three
    // joined streams Next runs four times: the last call finds no input, and `count` ends at 3. If
    // the first stream fails, the loop is skipped and `count` stays 0.
    while (streams.status == golomb::Status::Complete)
    {
        ++streams.count;
        streams.symbols += report.header.symbolCount;
        streams.bytes += report.streamBytes;
        // A later stream's symbols count only once it proves complete; a
        // test or a listing keeps none, and holds none back.
        std::unique_ptr<HeldOutput> held(output ? new HeldOutput() : nullptr);
        const golomb::Status later =
            joined.Next(held ? static_cast<golomb::Sink&>(*held) : none, &report);
        // The status stays Complete here, since the streams before were whole; bytes that do not
        // make up another stream are only noted in `trailing`.
        if (later == golomb::Status::Truncated)
        {
            // Nothing read: the input ended with the stream before.
            streams.trailing = report.inputBytes != 0;
            break;
        }
        if (held && held->Errno() != 0)
        {
            // `streams.status` is still Complete at this point, so the caller has to look at
            // `failure` as well.
            failure = m_report.Fail(file.shown, "could not hold a joined stream's output in " +
                                                    Printable(TemporaryDirectory()) + ": " +
                                                    std::strerror(held->Errno()));
            break;
        }
        // Held bytes reach the output only after their stream is complete. If passing them on
        // fails, the status becomes WriteError, which ends the loop before that stream is counted.
        if (later == golomb::Status::Complete && held && !held->Release(*output))
            streams.status = golomb::Status::WriteError;
        else
            streams.status = later;
    }
    ProgressLine::Clear();
    return streams;
}
