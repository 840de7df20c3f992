#include "app/front_end.h"
#include "decoder/golomb_decoder.h"

namespace
{
CodecStatus DecodeStreams(wxInputStream& input, wxOutputStream& output,
                          const ProgressReport& progress)
{
    GolombDecoder decoder(&input, &output);
    decoder.SetProgress(progress);
    return decoder.Decode();
}
} // namespace

int main(int argc, char** argv)
{
    const Tool tool = {"golomb-decode", nullptr, DecodeStreams};
    return RunTool(tool, argc, argv);
}
