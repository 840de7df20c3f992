#pragma once

#include "decoder/golomb_format.h"
#include "io/progress.h"

#include <wx/filefn.h>
#include <wx/stream.h>

// What one program does between opening its two files and closing them. The
// front end owns the command line, the files and every message.
struct Tool
{
    // Printed in the usage text when the system gives no invocation name.
    const char* name;
    // Looks at the opened input before the output is created; anything but
    // Complete refuses the input. May be null.
    CodecStatus (*checkInput)(wxFileOffset inputLength);
    CodecStatus (*run)(wxInputStream& input, wxOutputStream& output,
                       const ProgressReport& progress);
};

// Closes the output after a run that ended with `status`. A failed close
// loses data just as a failed write does, so it turns any outcome into a
// write error.
CodecStatus CloseOutput(wxOutputStream& output, CodecStatus status);

// Runs `tool` on the command line and returns the exit status: 0 on success,
// 1 on every failure.
int RunTool(const Tool& tool, int argc, char** argv);
