/*
 * Runs programs as child processes for the tests and reports how they ended and what they wrote,
 * beside helpers for scratch directories, whole files and a stalling FIFO. The runners share one
 * pattern: fork, wire up the descriptors in the child, then hand over to Exec, which does not
 * return. RunProcess and RunPausedAtFirstMessage then drain a pipe to its end before they reap the
 * child, whereas Start returns at once and leaves the waiting to its caller.
 */
#include "tests/process_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace
{
// In a forked child: becomes `argv`, or ends with 127 as a shell would.
[[noreturn]] void Exec(const std::vector<std::string>& argv)
{
    // A closed pipe ends a program as it would under a shell, even where
    // the test runner itself ignores SIGPIPE.
    ::signal(SIGPIPE, SIG_DFL);
    // execv wants a null-terminated array of mutable pointers; these borrow from `argv`, which
    // lasts until the program is replaced.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be written twice.
    _exit(127);
}
} // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    // Standard error goes to a file, so that neither pipe can fill up while
    // the other is read.
    FILE* const errors = tmpfile();
    if (!errors)
        throw std::runtime_error("tmpfile failed");
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int nullFd = open("/dev/null", O_RDWR);
        dup2(nullFd, 0);
        dup2(fileno(errors), 2);
        dup2(pipeFds[1], 1);
        // Only descriptor 1 may hold the pipe open: a daemon the run starts
        // would otherwise keep it open past the run's end.
        close(pipeFds[0]);
        close(pipeFds[1]);
        Exec(argv);
    }
    // While the parent holds a write end too, the read loop below would never see the end of the
    // pipe.
    close(pipeFds[1]);
    ProcessResult result{-1, 0, std::string(), std::string(), 0};
    char buffer[4096];
    ssize_t got;
    // Read before waiting: a child with more output than the pipe holds would block, and a wait
    // placed first would never return.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, size_t(got));
    close(pipeFds[0]);
    int status = 0;
    struct rusage usage;
    // wait4 also gives the child's resource usage, from which the peak size comes.
    wait4(pid, &status, 0, &usage);
    result.peakKib = usage.ru_maxrss;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    // The child wrote through the same open file, so the shared offset stands after its last byte.
    rewind(errors);
    while ((got = ssize_t(fread(buffer, 1, sizeof buffer, errors))) > 0)
        result.err.append(buffer, size_t(got));
    fclose(errors);
    return result;
}

ProcessResult RunShell(const std::string& command)
{
    return RunProcess({"/bin/sh", "-c", command});
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

TempDir::TempDir()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/golomb-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // Tests make files with unusual modes and names; let rm handle them all.
    const std::string command = "chmod -R u+rwx '" + m_path + "' && rm -rf '" + m_path + "'";
    if (system(command.c_str()) != 0)
        return;
}

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ReadNeededFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("this test needs " + path + ", which cannot be read");
    // The extra parentheses keep this from being parsed as a function declaration.
    const Bytes bytes(std::istreambuf_iterator<char>(in), (std::istreambuf_iterator<char>()));
    if (bytes.empty())
        throw std::runtime_error("this test needs " + path + ", which is empty");
    return bytes;
}

void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool FileExists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> Entries(const std::string& directory)
{
    std::vector<std::string> names;
    DIR* const dir = opendir(directory.c_str());
    if (!dir)
        throw std::runtime_error("cannot list " + directory);
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

StalledFifo::StalledFifo(const std::string& path, const Bytes& data)
{
    mkfifo(path.c_str(), 0600);
    m_writer = fork();
    if (m_writer == 0)
    {
        // Blocks until a reader opens the FIFO, which is why a child does it and not the test
        // itself.
        const int fd = open(path.c_str(), O_WRONLY);
        if (write(fd, data.data(), data.size() / 2) < 0)
            _exit(1);
        // Staying alive keeps the write end open, so the reader waits for more data and sees no
        // end of file.
        pause();
        _exit(0);
    }
}

StalledFifo::~StalledFifo()
{
    // The writer may be blocked in open or in pause; SIGKILL ends it in either, and waitpid then
    // reaps it.
    kill(m_writer, SIGKILL);
    waitpid(m_writer, nullptr, 0);
}

int Start(const std::vector<std::string>& argv, const std::string& tmp,
          const std::string& standardOutput)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Whatever the test runner ignores, the run must not inherit: a
        // signal ignored at its start stays ignored, as nohup asks.
        for (int signal = 1; signal < NSIG; ++signal)
            if (signal != SIGKILL && signal != SIGSTOP)
                ::signal(signal, SIG_DFL);
        setenv("TMPDIR", tmp.c_str(), 1);
        const int out = open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        Exec(argv);
    }
    return pid;
}

bool HoldsUnnamedFile(int pid)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string& fd : Entries(fds))
    {
        char target[4096];
        const ssize_t size = readlink((fds + "/" + fd).c_str(), target, sizeof target);
        // Linux marks the link of a removed file this way. readlink adds no terminating null,
        // hence the explicit size; a descriptor closed since the listing gives -1 and is passed
        // over.
        if (size > 0 && std::string(target, size_t(size)).find("(deleted)") != std::string::npos)
            return true;
    }
    return false;
}

ProcessResult RunPausedAtFirstMessage(const std::vector<std::string>& argv,
                                      const std::function<bool()>& ready,
                                      const std::function<void()>& meanwhile)
{
    int errors[2];
    if (pipe(errors) != 0)
        throw std::runtime_error("pipe failed");
    // The smallest pipe the system makes, filled while it cannot block.
    const long room = fcntl(errors[1], F_SETPIPE_SZ, 4096);
    const int flags = fcntl(errors[1], F_GETFL);
    fcntl(errors[1], F_SETFL, flags | O_NONBLOCK);
    const std::string filler(size_t(room > 0 ? room : 65536), 'x');
    size_t filled = 0;
    ssize_t wrote;
    // Each write takes what fits, until a full pipe makes one fail; `filled` counts what went in,
    // whatever size the pipe really has.
    while ((wrote = write(errors[1], filler.data(), filler.size())) > 0)
        filled += size_t(wrote);
    // The non-blocking flag belongs to the open pipe, which the child shares: left set, the
    // child's first message would fail and not block.
    fcntl(errors[1], F_SETFL, flags);
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int nullFd = open("/dev/null", O_RDWR);
        dup2(nullFd, 0);
        dup2(nullFd, 1);
        dup2(errors[1], 2);
        close(errors[0]);
        Exec(argv);
    }
    close(errors[1]);
    ProcessResult result{-1, 0, std::string(), std::string(), 0};
    // Nothing may drain the pipe before `meanwhile` has run, since the first read could let the
    // child go on. `meanwhile` runs even if `ready` never held.
    WaitFor(ready);
    meanwhile();
    char buffer[4096];
    ssize_t got;
    while ((got = read(errors[0], buffer, sizeof buffer)) > 0)
        result.err.append(buffer, size_t(got));
    close(errors[0]);
    // The filler went in first, so it comes out ahead of the child's messages: with 4096 bytes
    // filled, the messages start at offset 4096.
    result.err.erase(0, filled);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}
