#include "app/classic/front_end.h"

#include "app/classic/direct_read.h"
#include "app/classic/tool_log.h"
#include "app/classic/wx_streams.h"
#include "app/common/input_policy.h"
#include "app/common/interruption.h"
#include "app/common/output_policy.h"
#include "app/common/printable.h"
#include "app/common/progress_line.h"
#include "app/common/spooled_source.h"
#include "app/common/standard_descriptors.h"
#include "app/common/unnamed_file.h"

#include <wx/filename.h>
#include <wx/strconv.h>

#include <sys/stat.h>

#include <iostream>
#include <memory>

namespace
{
const char* const kErrorLine =
    "Error: file doesn't exist or you don't have the permission to write\n";
const char* const kCouldNotRead = "Could not read files\n";
const char* const kNoCopy = "Error: could not write a temporary copy of the input\n";

int Usage(const char* invocation)
{
    std::cout << "Invalid parameters supplied\n\tUsage: " << invocation
              << "  <input file name>  <output file name>\n";
    return 1;
}

std::string StatusMessage(golomb::Status status)
{
    return status == golomb::Status::Complete
               ? ""
               : "Error: " + std::string(golomb::StatusText(status)) + "\n";
}

// Further arguments change nothing, but `golomb-encode *.txt` would
// otherwise overwrite the second file without a word.
void WarnIgnored(const char* program, int argc, char** argv)
{
    const int ignored = argc - 3;
    if (ignored <= 0)
        return;
    std::cerr << program << ": ignoring " << ignored << " further argument"
              << (ignored == 1 ? "" : "s") << ":";
    for (int i = 3; i < argc; ++i)
        std::cerr << ' ' << Printable(argv[i]);
    std::cerr << std::endl;
}

// A Unix file name is a string of bytes in no particular encoding. Latin-1
// maps every byte to one character and back, so a name passes through
// wxString and wxFileName to the system calls unchanged, whatever the locale.
wxFileName PathFromArgument(const char* argument)
{
    return wxFileName(wxString(argument, wxConvISO8859_1), wxPATH_NATIVE);
}

// Any existing entry but a directory: a FIFO or a device is read like a file.
// The full path is the name that is then opened.
bool InputExists(const wxFileName& path)
{
    struct stat info;
    return stat(SystemName(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// One run from the opened input on; returns the message for its outcome,
// empty on success.
std::string RunOn(const Tool& tool, FileInputStream& file, OutputFile& output,
                  const golomb::Options& options)
{
    WxSource stream(&file);
    std::unique_ptr<SpooledSource> spool;
    struct stat opened;
    const int fd = file.GetFile()->fd();
    if (tool.readsTwice && (fstat(fd, &opened) != 0 || !Rereadable(fd, opened)))
        spool.reset(new SpooledSource(stream, TemporaryDirectory()));
    golomb::Source& source = spool ? static_cast<golomb::Source&>(*spool) : stream;
    const golomb::Status status = output.Close(tool.run(file, source, output, options));
    // The line goes before any message, success or failure.
    ProgressLine::Clear();
    if (output.OpenFailed())
        return kCouldNotRead;
    if (spool && spool->CopyErrno() != 0)
        return kNoCopy;
    // A stream whose header does not describe it is worse than none.
    if (status == golomb::Status::InputChanged)
        output.Remove();
    return StatusMessage(status);
}
} // namespace

int RunTool(const Tool& tool, int argc, char** argv)
{
    if (!GuardStandardDescriptors())
        return 1;
    if (argc < 3)
        return Usage(argc > 0 && argv[0] ? argv[0] : tool.name);

    // The run's clock starts here: opening a file can take time too.
    ProgressLine progress(argv[1], true);
    ToolLog* const log = new ToolLog(tool.name);
    delete wxLog::SetActiveTarget(log);
    HandleInterruptions();
    WarnIgnored(tool.name, argc, argv);
    wxConvFileName = &wxConvISO8859_1;
    const wxFileName inputPath = PathFromArgument(argv[1]);
    const wxFileName outputPath = PathFromArgument(argv[2]);
    // Data bound for standard output must not have messages mixed in.
    const bool toStandardOutput = outputPath.IsOk() && IsStandardOutput(outputPath);
    std::ostream& messages = toStandardOutput ? std::cerr : std::cout;

    std::string message;
    if (!InputExists(inputPath) || !outputPath.IsOk())
        message = kErrorLine;
    else
    {
        FileInputStream input(inputPath.GetFullPath());
        FileAt outputAt;
        outputAt.name = SystemName(outputPath);
        OutputFile output(outputPath, toStandardOutput);
        golomb::Options options;
        options.progress = progress.Report();
        if (!input.IsOk())
            message = kCouldNotRead;
        // Opening the output truncates it, so it must never be the input,
        // however either is named.
        else if (SameAsInput(input.GetFile()->fd(), outputAt))
            message = "Error: " + std::string(RefusalText(OutputRefused::SameAsInput)) + "\n";
        else
            message = RunOn(tool, input, output, options);
    }
    if (message.empty())
        return 0;
    log->ShowHeld();
    messages << message;
    return 1;
}
