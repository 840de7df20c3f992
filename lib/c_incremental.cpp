// The C interface's reusable contexts, for input and output in pieces.
#include "decoder/incremental_decoder.h"
#include "encoder/incremental_encoder.h"
#include "lib/c_status.h"
#include <golomb.h>

#include <new>

using namespace golomb::detail;

struct golomb_decoder
{
    IncrementalDecoder decoder;
};

struct golomb_encoder
{
    IncrementalEncoder encoder;
};

namespace
{
// Creates a context; null, whatever the constructor threw, when it fails.
template <class Context> Context* Create() noexcept
{
    try
    {
        return new Context();
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace

golomb_decoder* golomb_decoder_create(void)
{
    return Create<golomb_decoder>();
}

void golomb_decoder_free(golomb_decoder* decoder)
{
    delete decoder;
}

void golomb_decoder_reset(golomb_decoder* decoder)
{
    decoder->decoder = IncrementalDecoder();
}

golomb_status golomb_decoder_run(golomb_decoder* decoder, golomb_in* in, golomb_out* out,
                                 int at_end)
{
    return Guarded(
        [&]()
        {
            switch (decoder->decoder.Run(static_cast<const uint8_t*>(in->src), in->size, in->pos,
                                         static_cast<uint8_t*>(out->dst), out->size, out->pos,
                                         at_end != 0))
            {
            case IncrementalDecoder::Result::StreamEnd:
                return GOLOMB_COMPLETE;
            case IncrementalDecoder::Result::Truncated:
                return GOLOMB_TRUNCATED;
            default:
                return GOLOMB_NEED_MORE;
            }
        });
}

int golomb_decoder_header(const golomb_decoder* decoder, golomb_header* header)
{
    const golomb::Header* const known = decoder->decoder.GetHeader();
    if (known)
        CopyHeader(*known, *header);
    return known != nullptr;
}

golomb_encoder* golomb_encoder_create(void)
{
    return Create<golomb_encoder>();
}

void golomb_encoder_free(golomb_encoder* encoder)
{
    delete encoder;
}

void golomb_encoder_reset(golomb_encoder* encoder)
{
    encoder->encoder.Reset();
}

golomb_status golomb_encoder_count(golomb_encoder* encoder, const void* src, size_t src_size)
{
    return encoder->encoder.Count(static_cast<const uint8_t*>(src), src_size) ? GOLOMB_COMPLETE
                                                                              : GOLOMB_TOO_LARGE;
}

golomb_status golomb_encoder_run(golomb_encoder* encoder, golomb_in* in, golomb_out* out,
                                 int at_end)
{
    return Guarded(
        [&]()
        {
            switch (encoder->encoder.Run(static_cast<const uint8_t*>(in->src), in->size, in->pos,
                                         static_cast<uint8_t*>(out->dst), out->size, out->pos,
                                         at_end != 0))
            {
            case IncrementalEncoder::Result::Complete:
                return GOLOMB_COMPLETE;
            case IncrementalEncoder::Result::InputChanged:
                return GOLOMB_INPUT_CHANGED;
            case IncrementalEncoder::Result::TooLarge:
                return GOLOMB_TOO_LARGE;
            default:
                return GOLOMB_NEED_MORE;
            }
        });
}
