#include "golomb/golomb.h"

#include "blocks/stream_decoder.h"
#include "blocks/stream_encoder.h"
#include "lib/memory_io.h"

namespace golomb
{

Status Decode(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    MemorySource input(data, size);
    VectorSink output(out);
    out.clear();
    return DecodeStream(input, output);
}

Status Encode(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    MemorySource input(data, size);
    VectorSink output(out);
    out.clear();
    return EncodeStream(input, output);
}

Status DecodeStream(Source& input, Sink& output, const Options& options)
{
    StreamDecoder decoder(&input, &output);
    decoder.SetThreads(options.threads);
    return decoder.Decode();
}

Status EncodeStream(Source& input, Sink& output, const Options& options)
{
    StreamEncoder encoder(&input);
    encoder.SetThreads(options.threads);
    return encoder.Encode(&output);
}

} // namespace golomb
