// golomb: the everyday command, with the conventions of gzip, xz and zstd.
#include "app/common/interruption.h"
#include "app/common/output_policy.h"
#include "app/common/printable.h"
#include "app/common/standard_descriptors.h"
#include "app/common/system_features.h"
#include "app/golomb/command_line.h"
#include "app/golomb/file_jobs.h"

#include <golomb.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef GOLOMB_HAVE_MALLOPT
#include <malloc.h>
#endif

#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

namespace
{
// Buffers up to this size come from the heap: the largest glibc allows, well
// above the coders' blocks, sets and tables.
const int kHeapBufferLimit = 32 << 20;

// True when `path` is a terminal. Only a character device is opened to ask:
// opening and closing a FIFO would end its reader's input. The open does not
// make it the controlling terminal.
bool NamesTerminal(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const bool terminal = fd >= 0 && isatty(fd);
    if (fd >= 0)
        close(fd);
    return terminal;
}

// Compressed data on a terminal is noise at best, and a terminal's own
// input is no compressed file.
bool TerminalRefused(const CommandLine& line)
{
    if (line.force)
        return false;
    bool usesStdin = line.files.empty();
    for (const std::string& file : line.files)
        usesStdin = usesStdin || file == "-";
    if (line.mode == CommandLine::Mode::Compress)
    {
        const char* const refusal = "compressed data not written to a terminal; use -f to force";
        const bool toStdout = line.toStdout || (usesStdin && line.output.empty());
        if (toStdout && isatty(STDOUT_FILENO))
        {
            std::cerr << "golomb: " << refusal << '\n';
            return true;
        }
        if (!line.toStdout && !line.output.empty() && NamesTerminal(line.output))
        {
            std::cerr << "golomb: " << Printable(line.output) << ": " << refusal << '\n';
            return true;
        }
        return false;
    }
    if (usesStdin && isatty(STDIN_FILENO))
    {
        std::cerr << "golomb: compressed data not read from a terminal; use -f to force\n";
        return true;
    }
    return false;
}

// A listing, the help or the version that did not reach standard output is
// a failure like any other write.
int Finished(int status)
{
    errno = 0;
    if (std::cout.flush())
        return status;
    const int failure = errno != 0 ? errno : EIO;
    std::cerr << "golomb: (stdout): " << std::strerror(failure) << '\n';
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (!GuardStandardDescriptors())
        return 1;
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, line, error))
    {
        std::cerr << "golomb: " << error << "\nTry 'golomb --help' for more information.\n";
        return 1;
    }
    if (line.help)
    {
        std::cout << UsageText();
        return Finished(0);
    }
    if (line.version)
    {
        std::cout << "golomb " << golomb_version() << '\n';
        return Finished(0);
    }
    if (line.files.empty())
        line.files.push_back("-");
    // -o /dev/stdout, or the file standard output already goes to, is
    // standard output itself: a second open would start at offset 0, and
    // replacing the name would replace the link in /dev.
    if (!line.output.empty() && NamesDescriptor(line.output.c_str(), STDOUT_FILENO))
    {
        line.toStdout = true;
        line.output.clear();
    }
    if (!line.output.empty() && (line.files.size() > 1 || line.recursive))
    {
        std::cerr << "golomb: -o names the output of one input only\n";
        return 1;
    }
    if (TerminalRefused(line))
        return 1;
    // A thread beyond the cores does no work sooner, and holds a buffer set
    // of its own (about 1.5 MiB): -T N above the cores runs as -T0 does,
    // one a core up to the number past which more do not pay.
    if (line.threads > int(std::thread::hardware_concurrency()))
        line.threads = 0;

    HandleInterruptions();
    // Many files in one run reuse the coders' buffers and tables: held on
    // the heap instead of mapped afresh for each file, their pages are
    // faulted in once, not once a file (at some microseconds a page here).
#ifdef GOLOMB_HAVE_MALLOPT
    mallopt(M_MMAP_THRESHOLD, kHeapBufferLimit);
    mallopt(M_TRIM_THRESHOLD, 2 * kHeapBufferLimit);
#endif
    FileJobs jobs(line);
    Outcome worst = Outcome::Done;
    for (const std::string& file : line.files)
    {
        const Outcome outcome = jobs.Run(file);
        if (outcome > worst)
            worst = outcome;
    }
    jobs.Finish();
    return Finished(worst == Outcome::Failed ? 1 : worst == Outcome::Warning ? 2 : 0);
}
