#pragma once

#include <string>
#include <vector>

// What `golomb` was asked to do, parsed the way gzip parses its options:
// short options combine (-dc), a short option's value may follow it (-T1)
// or come as the next argument, long options may be cut to any unique
// start (--decomp), long values follow `=` or come next, `--` ends the
// options and a lone `-` is standard input.
struct CommandLine
{
    enum class Mode
    {
        Compress,
        Decompress,
        Test,
        List
    };

    Mode mode = Mode::Compress;
    bool toStdout = false;
    bool force = false;
    bool removeInput = false;
    bool keepPartial = false;
    bool recursive = false;
    std::string output; // -o; empty for the usual name
    std::string suffix = ".gol";
    int threads = 0;   // 0: as many as pay; 1: one
    int verbosity = 1; // 0 with -q, 2 with -v
    bool help = false;
    bool version = false;
    std::vector<std::string> files; // "-" for standard input
};

// Parses `argv`; false with `error` set on an unknown option or a missing
// or bad value.
bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error);

// The usage text -h prints.
std::string UsageText();
