#include "tests/process_runner.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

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
        close(pipeFds[0]);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    ProcessResult result{-1, 0, std::string(), std::string(), 0};
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, size_t(got));
    close(pipeFds[0]);
    int status = 0;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    result.peakKib = usage.ru_maxrss;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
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
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

TempDir::TempDir()
{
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
    return lstat(path.c_str(), &info) == 0;
}
