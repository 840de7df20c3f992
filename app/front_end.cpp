#include "app/front_end.h"

#include "app/file_input_stream.h"
#include "app/progress_line.h"

#include <wx/filename.h>
#include <wx/strconv.h>
#include <wx/wfstream.h>

#include <sys/stat.h>

#include <iostream>

namespace
{
const char* const kErrorLine =
    "Error: file doesn't exist or you don't have the permission to write\n";
const char* const kCouldNotRead = "Could not read files\n";

int Fail(const char* message)
{
    std::cout << message;
    return 1;
}

int Usage(const char* invocation)
{
    std::cout << "Invalid parameters supplied\n\tUsage: " << invocation
              << "  <input file name>  <output file name>\n";
    return 1;
}

const char* StatusMessage(CodecStatus status)
{
    switch (status)
    {
    case CodecStatus::Complete:
        break;
    case CodecStatus::Truncated:
        return "Error: the input file is truncated\n";
    case CodecStatus::ReadError:
        return "Error: could not read the input file\n";
    case CodecStatus::WriteError:
        return "Error: could not write the output file\n";
    case CodecStatus::TooLarge:
        return "Error: the input file is too large for this format\n";
    }
    return "";
}

int Finish(CodecStatus status)
{
    if (status == CodecStatus::Complete)
        return 0;
    return Fail(StatusMessage(status));
}

// A Unix file name is a string of bytes in no particular encoding. Latin-1
// maps every byte to one character and back, so a name passes through
// wxString and wxFileName to the system calls unchanged, whatever the locale.
wxFileName PathFromArgument(const char* argument)
{
    return wxFileName(wxString(argument, wxConvISO8859_1), wxPATH_NATIVE);
}

// True when both paths name one existing file, however each is spelt.
bool SameFile(const wxFileName& input, const wxFileName& output)
{
    struct stat in;
    struct stat out;
    if (stat(input.GetFullPath().fn_str(), &in) != 0 ||
        stat(output.GetFullPath().fn_str(), &out) != 0)
        return false;
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}
} // namespace

CodecStatus CloseOutput(wxOutputStream& output, CodecStatus status)
{
    // Closing reports errors that the writes themselves could not, such as a
    // full disk on a network file system.
    return output.Close() ? status : CodecStatus::WriteError;
}

int RunTool(const Tool& tool, int argc, char** argv)
{
    if (argc < 3)
        return Usage(argc > 0 && argv[0] ? argv[0] : tool.name);

    // The run's clock starts here: opening a file can take time too.
    ProgressLine progress(argv[1]);
    wxConvFileName = &wxConvISO8859_1;
    const wxFileName inputPath = PathFromArgument(argv[1]);
    const wxFileName outputPath = PathFromArgument(argv[2]);
    if (!inputPath.FileExists() || !outputPath.IsOk())
        return Fail(kErrorLine);
    // Opening the output truncates it, so it must never be the input.
    if (SameFile(inputPath, outputPath))
        return Fail("Error: input and output are the same file\n");

    FileInputStream input(inputPath.GetFullPath());
    if (!input.IsOk())
        return Fail(kCouldNotRead);
    if (tool.checkInput)
    {
        const CodecStatus status = tool.checkInput(input.GetLength());
        if (status != CodecStatus::Complete)
            return Finish(status);
    }

    wxFileOutputStream output(outputPath.GetFullPath());
    if (!output.IsOk())
        return Fail(kCouldNotRead);
    const CodecStatus status = CloseOutput(output, tool.run(input, output, progress.Report()));
    // The line goes before any message, success or failure.
    progress.Clear();
    return Finish(status);
}
