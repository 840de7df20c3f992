#include "app/front_end.h"
#include "encoder/golomb_encoder.h"

namespace
{
// The header counts symbols in 32 bits; refusing a longer input up front
// leaves an existing output untouched.
CodecStatus CheckInputLength(wxFileOffset length)
{
    return length > wxFileOffset(0xFFFFFFFFu) ? CodecStatus::TooLarge : CodecStatus::Complete;
}

CodecStatus EncodeStreams(wxInputStream& input, wxOutputStream& output,
                          const ProgressReport& progress)
{
    GolombEncoder encoder(&input, &output);
    encoder.SetProgress(progress);
    return encoder.Encode();
}
} // namespace

int main(int argc, char** argv)
{
    const Tool tool = {"golomb-encode", CheckInputLength, EncodeStreams};
    return RunTool(tool, argc, argv);
}
