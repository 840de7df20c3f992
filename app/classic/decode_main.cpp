/*
 * Runs the decoder under the shared front end, which opens the input and reports the outcome.
 */
#include "app/classic/front_end.h"
#include "app/classic/golomb_decoder.h"

namespace
{
golomb::Status DecodeStreams(wxInputStream& input, golomb::Source&, OutputFile& output,
                             const golomb::Options& options)
{
    wxOutputStream* const stream = output.Open();
    if (!stream)
        return golomb::Status::WriteError;
    GolombDecoder decoder(&input, stream);
    decoder.SetOptions(options);
    return decoder.Decode();
}
} // namespace

int main(int argc, char** argv)
{
    // False keeps RunOn from spooling a pipe into a temporary copy.
    const Tool tool = {"golomb-decode", false, DecodeStreams};
    return RunTool(tool, argc, argv);
}
