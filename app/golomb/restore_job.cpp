/*
 * Decodes one input into a file or standard output, or into nothing when testing. Prepare settles
 * the output's name, the output is opened before any decoding, DecodeStreams fills it and Deliver
 * puts it in place. A return before that leaves the destructor of SafeOutput to drop an unfinished
 * file.
 */
#include "app/golomb/descriptor_source.h"
#include "app/golomb/file_jobs.h"
#include "app/golomb/opened_input.h"
#include "app/golomb/safe_output.h"
#include "golomb/golomb.h"

// Restores a file, or with -t only decodes it.
Outcome FileJobs::Restore(const FileAt& file, bool walked)
{
    const bool testing = m_line.mode == CommandLine::Mode::Test;
    const bool toStdout =
        !testing && (m_line.toStdout || (file.name == "-" && m_line.output.empty()));
    const bool named = !testing && !toStdout;
    OpenedInput input(file, walked);
    FileAt outputName;
    const Outcome prepared = Prepare(file, walked, input, named, false, outputName);
    if (prepared != Outcome::Done)
        return prepared;

    // Built when testing too, though never opened or written then, because CoderFailed takes an
    // output.
    SafeOutput output(outputName, m_line.force);
    std::string error;
    if (!testing && !output.Open(error))
        return m_report.Fail(outputName.shown, error);
    DescriptorSource source(input.fd, input.Like());
    Outcome failure = Outcome::Done;
    const Streams streams = DecodeStreams(file, source, testing ? nullptr : &output, failure);
    if (failure != Outcome::Done)
        return failure;
    const golomb::Status status = streams.status;
    if (testing)
    {
        if (status != golomb::Status::Complete)
            return CoderFailed(file, status, source.Errno(), output, outputName);
        m_report.Tell(file.shown, "OK");
        return streams.trailing ? m_report.Warn(file.shown, "trailing data ignored")
                                : Outcome::Done;
    }
    // A truncated file's complete symbols stay only when asked for, and the
    // run still fails.
    if (status != golomb::Status::Complete)
    {
        // Commit runs only when a partial result is wanted and the status is Truncated. Its
        // failure is reported in addition to the coder's, and after any other status the file
        // stays uncommitted and is dropped.
        if (m_line.keepPartial && status == golomb::Status::Truncated &&
            !output.Commit(input.Like(), false, error))
            m_report.Fail(outputName.shown, error);
        return CoderFailed(file, status, source.Errno(), output, outputName);
    }
    // The ignored bytes are kept nowhere else: the input then stays.
    const Outcome delivered =
        Deliver(file, input, output, outputName,
                input.regular ? Saving(output.Written(), uint64_t(input.info.st_size)) : "done",
                m_line.removeInput && !streams.trailing, "restored");
    // A failed delivery outranks the trailing bytes; otherwise they turn even a successful
    // delivery into a warning.
    if (delivered == Outcome::Failed || !streams.trailing)
        return delivered;
    return m_report.Warn(file.shown, m_line.removeInput ? "trailing data ignored -- not removed"
                                                        : "trailing data ignored");
}
