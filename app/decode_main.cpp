/*
 * Supplies the decoding step that main passes to RunTool, joining the input and output streams
 * through a decoder.
 */
#include "app/front_end.h"
#include "decoder/golomb_decoder.h"

namespace
{
CodecStatus DecodeStreams(wxInputStream& input, OutputFile& output, const ProgressReport& progress)
{
    // Opened before any decoding, so a failed open ends the run with no input decoded.
    wxOutputStream* const stream = output.Open();
    if (!stream)
        return CodecStatus::WriteError;
    GolombDecoder decoder(&input, stream);
    decoder.SetProgress(progress);
    return decoder.Decode();
}
} // namespace

int main(int argc, char** argv)
{
    const Tool tool = {"golomb-decode", false, DecodeStreams};
    return RunTool(tool, argc, argv);
}
