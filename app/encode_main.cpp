#include "app/front_end.h"
#include "blocks/stream_encoder.h"
#include "wxio/wx_streams.h"

namespace
{
// The output is opened only after the first pass, so that an input that
// cannot be encoded leaves an existing output untouched.
golomb::Status EncodeStreams(wxInputStream&, golomb::Source& source, OutputFile& output,
                             const ProgressReport& progress)
{
    StreamEncoder encoder(&source);
    encoder.SetProgress(progress);
    const golomb::Status counted = encoder.Count();
    if (counted != golomb::Status::Complete)
        return counted;
    wxOutputStream* const stream = output.Open();
    if (!stream)
        return golomb::Status::WriteError;
    WxSink sink(stream);
    return encoder.Write(&sink);
}
} // namespace

int main(int argc, char** argv)
{
    const Tool tool = {"golomb-encode", true, EncodeStreams};
    return RunTool(tool, argc, argv);
}
