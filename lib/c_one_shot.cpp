// The C interface's one-shot calls, buffer to buffer on the calling thread.
#include "lib/c_one_shot.h"

#include "blocks/buffer_sink.h"
#include "blocks/stream_decoder.h"
#include "blocks/stream_encoder.h"
#include "format/byte_order.h"
#include "lib/c_status.h"
#include "lib/memory_io.h"
#include <golomb.h>

#include <memory>

using namespace golomb::detail;

golomb_status golomb::detail::EncodeOneShot(std::unique_ptr<StreamEncoder>& encoder,
                                            const void* src, size_t src_size, void* dst,
                                            size_t dst_capacity, size_t* dst_size)
{
    if (dst_size)
        *dst_size = 0;
    if (!ValidBuffer(src, src_size) || !ValidBuffer(dst, dst_capacity))
        return GOLOMB_INVALID_ARGUMENT;
    return Guarded(
        [&]()
        {
            MemorySource input(static_cast<const uint8_t*>(src), src_size);
            BufferSink output(dst, dst_capacity);
            if (encoder)
                encoder->Restart(&input);
            else
            {
                // The coder's tables do not belong on the caller's stack.
                encoder.reset(new StreamEncoder(&input));
                encoder->SetThreads(1);
            }
            const golomb::Status status = encoder->Encode(&output);
            if (dst_size)
                *dst_size = output.Size();
            return output.Full() ? GOLOMB_OUTPUT_FULL : ToC(status);
        });
}

golomb_status golomb_encode(const void* src, size_t src_size, void* dst, size_t dst_capacity,
                            size_t* dst_size)
{
    std::unique_ptr<StreamEncoder> encoder;
    return EncodeOneShot(encoder, src, src_size, dst, dst_capacity, dst_size);
}

golomb_status golomb::detail::DecodeOneShot(std::unique_ptr<StreamDecoder>& decoder,
                                            const void* src, size_t src_size, void* dst,
                                            size_t dst_capacity, size_t* dst_size, size_t* src_used)
{
    if (dst_size)
        *dst_size = 0;
    if (src_used)
        *src_used = 0;
    if (!ValidBuffer(src, src_size) || !ValidBuffer(dst, dst_capacity))
        return GOLOMB_INVALID_ARGUMENT;
    return Guarded(
        [&]()
        {
            const uint8_t* const data = static_cast<const uint8_t*>(src);
            // Room for every announced symbol is asked for up front, so that
            // a complete stream is never cut short by its output. The count
            // is read in place: a Header's table would take an allocation.
            if (src_size >= golomb::kHeaderSize &&
                src_size >= golomb::kHeaderSize + size_t(data[1]) + 1 &&
                LoadLittleEndian32(data + 2) > dst_capacity)
                return GOLOMB_OUTPUT_FULL;
            MemorySource input(data, src_size);
            BufferSink output(dst, dst_capacity);
            if (decoder)
                decoder->Restart(&input, &output);
            else
            {
                // The coder's tables do not belong on the caller's stack.
                decoder.reset(new StreamDecoder(&input, &output));
                decoder->SetThreads(1);
            }
            const golomb::Status status = decoder->Decode();
            if (dst_size)
                *dst_size = output.Size();
            if (status == golomb::Status::Complete && src_used)
                *src_used = size_t(decoder->StreamBytes());
            return ToC(status);
        });
}

golomb_status golomb_decode(const void* src, size_t src_size, void* dst, size_t dst_capacity,
                            size_t* dst_size, size_t* src_used)
{
    std::unique_ptr<StreamDecoder> decoder;
    return DecodeOneShot(decoder, src, src_size, dst, dst_capacity, dst_size, src_used);
}
