#pragma once

#include "app/classic/output_file.h"
#include "golomb/golomb.h"

#include <wx/stream.h>

// What one program does between opening its input and closing its output.
// The front end owns the command line, the files and every message.
struct Tool
{
    // Printed before its lines on standard error, and in the usage text when
    // the system gives no invocation name.
    const char* name;
    // Whether `run` reads its input twice. An input that cannot be read
    // again is then copied aside as the first pass reads it.
    bool readsTwice;
    // Reads the input as the stream `input`, or as `source`, which rewinds
    // to where the input stood or replays the copy. Opens the output when it
    // is ready to write; a null from Open ends the run with any status.
    // `options` carry the progress line.
    golomb::Status (*run)(wxInputStream& input, golomb::Source& source, OutputFile& output,
                          const golomb::Options& options);
};

// Runs `tool` on the command line and returns the exit status: 0 on success,
// 1 on every failure.
int RunTool(const Tool& tool, int argc, char** argv);
