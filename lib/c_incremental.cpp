// The C interface's reusable contexts, for input and output in pieces.
#include "decoder/incremental_decoder.h"
#include "encoder/incremental_encoder.h"
#include "lib/c_one_shot.h"
#include "lib/c_status.h"
#include <golomb.h>

#include <new>

using namespace golomb::detail;

// Holds two separate decoders: one fed in pieces by golomb_decoder_run, one for whole buffers. A
// one-shot call therefore leaves a piecewise run where it was.
struct golomb_decoder : ContextHeap
{
    explicit golomb_decoder(const golomb_allocator* allocator) : ContextHeap(allocator) {}
    IncrementalDecoder decoder;
    // Null until the first one-shot call makes it; later calls restart the same object.
    std::unique_ptr<StreamDecoder> oneShot; // for golomb_decoder_decode
};

struct golomb_encoder : ContextHeap
{
    explicit golomb_encoder(const golomb_allocator* allocator) : ContextHeap(allocator) {}
    IncrementalEncoder encoder;
    std::unique_ptr<StreamEncoder> oneShot; // for golomb_encoder_encode
};

namespace
{
// Whatever is not an end or a failure becomes GOLOMB_NEED_MORE, which asks the caller to come back
// with more input or more room.
golomb_status EncoderStatus(IncrementalEncoder::Result result)
{
    switch (result)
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
}
} // namespace

golomb_decoder* golomb_decoder_create(void)
{
    return NewContext<golomb_decoder>(nullptr);
}

golomb_decoder* golomb_decoder_create_with(const golomb_allocator* allocator)
{
    return NewContext<golomb_decoder>(allocator);
}

// Takes null, as delete does nothing with it.
void golomb_decoder_free(golomb_decoder* decoder)
{
    delete decoder;
}

// Resets the piecewise decoder alone: the one-shot decoder is restarted by each call that uses it
// again.
void golomb_decoder_reset(golomb_decoder* decoder)
{
    if (decoder)
        decoder->decoder.Reset();
}

golomb_status golomb_decoder_run(golomb_decoder* decoder, golomb_in* in, golomb_out* out,
                                 int at_end)
{
    if (!decoder || !ValidIn(in) || !ValidOut(out))
        return GOLOMB_INVALID_ARGUMENT;
    // Opened after the null check, since it reads the context, and outside Guarded, so that it
    // still holds while an exception from the work is turned into a status.
    const HeapScope scope(decoder->Hooks());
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
            // Covers both a lack of input and a lack of output room; the caller tells them apart
            // by its own positions and sizes.
            default:
                return GOLOMB_NEED_MORE;
            }
        });
}

golomb_status golomb_decoder_decode(golomb_decoder* decoder, const void* src, size_t src_size,
                                    void* dst, size_t dst_capacity, size_t* dst_size,
                                    size_t* src_used)
{
    // Hooks() below needs a context, so null is answered here, with the sizes zeroed just as
    // DecodeOneShot zeroes them for the arguments it refuses.
    if (!decoder)
    {
        if (dst_size)
            *dst_size = 0;
        if (src_used)
            *src_used = 0;
        return GOLOMB_INVALID_ARGUMENT;
    }
    const HeapScope scope(decoder->Hooks());
    return DecodeOneShot(decoder->oneShot, src, src_size, dst, dst_capacity, dst_size, src_used);
}

size_t golomb_decoder_size(const golomb_decoder* decoder)
{
    if (!decoder)
        return 0;
    // The piecewise decoder is a member, so sizeof counts the object itself and MemoryBytes is
    // added to that. The one-shot decoder adds nothing before its first use.
    return sizeof *decoder + decoder->decoder.MemoryBytes() +
           (decoder->oneShot ? decoder->oneShot->MemoryBytes() : 0);
}

// Returns 1 once the piecewise decoder knows its header and 0 before that, leaving the caller's
// struct untouched. Headers met by golomb_decoder_decode do not show here, as that call works
// through the other decoder.
int golomb_decoder_header(const golomb_decoder* decoder, golomb_header* header)
{
    if (!decoder || !header)
        return 0;
    const ParsedHeader* const known = decoder->decoder.GetHeader();
    if (known)
        CopyHeader(*known, *header);
    return known != nullptr;
}

golomb_encoder* golomb_encoder_create(void)
{
    return NewContext<golomb_encoder>(nullptr);
}

golomb_encoder* golomb_encoder_create_with(const golomb_allocator* allocator)
{
    return NewContext<golomb_encoder>(allocator);
}

void golomb_encoder_free(golomb_encoder* encoder)
{
    delete encoder;
}

void golomb_encoder_reset(golomb_encoder* encoder)
{
    if (!encoder)
        return;
    // The reset runs on the context's heap, like the other calls on the encoder, so null has to be
    // turned away first.
    const HeapScope scope(encoder->Hooks());
    encoder->encoder.Reset();
}

// Adds one piece of the input to the counts that the encoder works from. GOLOMB_COMPLETE means
// that this piece was counted, not that a file is finished.
golomb_status golomb_encoder_count(golomb_encoder* encoder, const void* src, size_t src_size)
{
    if (!encoder || !ValidBuffer(src, src_size))
        return GOLOMB_INVALID_ARGUMENT;
    const HeapScope scope(encoder->Hooks());
    // A failure the encoder already holds is reported again in place of counting, so a caller that
    // missed the first status still learns of it.
    if (const IncrementalEncoder::Result* const failure = encoder->encoder.Failure())
        return EncoderStatus(*failure);
    switch (encoder->encoder.Count(static_cast<const uint8_t*>(src), src_size))
    {
    case IncrementalEncoder::CountResult::Counted:
        return GOLOMB_COMPLETE;
    case IncrementalEncoder::CountResult::TooLarge:
        return GOLOMB_TOO_LARGE;
    // The remaining result is a refusal to count at this point, reported as a misuse of the call.
    default:
        return GOLOMB_INVALID_ARGUMENT;
    }
}

golomb_status golomb_encoder_encode(golomb_encoder* encoder, const void* src, size_t src_size,
                                    void* dst, size_t dst_capacity, size_t* dst_size)
{
    // Mirrors golomb_decoder_decode: without a context EncodeOneShot is not reached, so the size
    // is zeroed here.
    if (!encoder)
    {
        if (dst_size)
            *dst_size = 0;
        return GOLOMB_INVALID_ARGUMENT;
    }
    const HeapScope scope(encoder->Hooks());
    return EncodeOneShot(encoder->oneShot, src, src_size, dst, dst_capacity, dst_size);
}

size_t golomb_encoder_size(const golomb_encoder* encoder)
{
    if (!encoder)
        return 0;
    return sizeof *encoder + (encoder->oneShot ? encoder->oneShot->MemoryBytes() : 0);
}

// Takes the input again after golomb_encoder_count has seen it, which is why GOLOMB_INPUT_CHANGED
// can come back: the data must be the same in both passes.
golomb_status golomb_encoder_run(golomb_encoder* encoder, golomb_in* in, golomb_out* out,
                                 int at_end)
{
    if (!encoder || !ValidIn(in) || !ValidOut(out))
        return GOLOMB_INVALID_ARGUMENT;
    const HeapScope scope(encoder->Hooks());
    return Guarded(
        [&]()
        {
            return EncoderStatus(encoder->encoder.Run(
                static_cast<const uint8_t*>(in->src), in->size, in->pos,
                static_cast<uint8_t*>(out->dst), out->size, out->pos, at_end != 0));
        });
}
