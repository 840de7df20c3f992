/*
 * Compresses one input, from opening it to delivering the result. Prepare settles the output's
 * name, the encoder writes into a SafeOutput, and Deliver puts that in place. A step that fails
 * returns its own outcome at once, so Deliver is reached only after a complete encoding.
 */
#include "app/common/input_policy.h"
#include "app/common/printable.h"
#include "app/common/progress_line.h"
#include "app/common/spooled_source.h"
#include "app/common/unnamed_file.h"
#include "app/golomb/descriptor_source.h"
#include "app/golomb/file_jobs.h"
#include "app/golomb/opened_input.h"
#include "app/golomb/safe_output.h"
#include "golomb/golomb.h"

#include <cstring>
#include <memory>

Outcome FileJobs::Compress(const FileAt& file, bool walked)
{
    // -c wins over -o; with `-` as the input, -o still names a file.
    const bool toStdout = m_line.toStdout || (file.name == "-" && m_line.output.empty());
    OpenedInput input(file, walked);
    FileAt outputName;
    // Comes before the output is opened, so a refused input leaves none behind.
    const Outcome prepared = Prepare(file, walked, input, !toStdout, true, outputName);
    if (prepared != Outcome::Done)
        return prepared;

    SafeOutput output(outputName, m_line.force);
    std::string error;
    if (!output.Open(error))
        return m_report.Fail(outputName.shown, error);
    DescriptorSource source(input.fd, input.Like());
    std::unique_ptr<SpooledSource> spool;
    // When the descriptor cannot be read again, the encoder reads through a spool wrapped around
    // the same source.
    if (!Rereadable(input.fd, input.info))
        spool.reset(new SpooledSource(source, TemporaryDirectory()));
    ProgressLine progress(file.shown.c_str(), m_report.Verbose());
    golomb::Options options;
    options.threads = m_line.threads;
    options.progress = progress.Report();
    golomb::Report report;
    const golomb::Status status = golomb::EncodeStream(
        spool ? static_cast<golomb::Source&>(*spool) : source, output, options, &report);
    ProgressLine::Clear();
    // Checked before the status, so that a failed copy is told with the temporary directory and
    // not as a fault of the input.
    if (spool && spool->CopyErrno() != 0)
        return m_report.Fail(file.shown, "could not write a temporary copy of the input in " +
                                             Printable(TemporaryDirectory()) + ": " +
                                             std::strerror(spool->CopyErrno()));
    if (status != golomb::Status::Complete)
        return CoderFailed(file, status, source.Errno(), output, outputName);
    return Deliver(file, input, output, outputName, Saving(report.inputBytes, output.Written()),
                   m_line.removeInput, "compressed");
}
