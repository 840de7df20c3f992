#include "app/front_end.h"
#include "encoder/golomb_encoder.h"

namespace
{
// The header counts symbols in 32 bits.
const wxFileOffset kMaxLength = 0xFFFFFFFFu;

// The output is opened only after the first pass, so that an input that
// cannot be encoded leaves an existing output untouched.
CodecStatus EncodeStreams(wxInputStream& input, OutputFile& output, const ProgressReport& progress)
{
    // A file that states its length is refused without reading it.
    if (input.GetLength() > kMaxLength)
        return CodecStatus::TooLarge;
    GolombEncoder encoder(&input);
    encoder.SetProgress(progress);
    const CodecStatus counted = encoder.Count();
    if (counted != CodecStatus::Complete)
        return counted;
    wxOutputStream* const stream = output.Open();
    return stream ? encoder.Write(stream) : CodecStatus::WriteError;
}
} // namespace

int main(int argc, char** argv)
{
    const Tool tool = {"golomb-encode", true, EncodeStreams};
    return RunTool(tool, argc, argv);
}
