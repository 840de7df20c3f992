#pragma once

#include "blocks/stream_decoder.h"
#include "blocks/stream_encoder.h"
#include <golomb.h>

#include <memory>

namespace golomb::detail
{

// golomb_encode on the calling thread, through `encoder`, as DecodeOneShot
// uses its decoder.
golomb_status EncodeOneShot(std::unique_ptr<StreamEncoder>& encoder, const void* src,
                            size_t src_size, void* dst, size_t dst_capacity, size_t* dst_size);

// golomb_decode on the calling thread, through `decoder`: made at the first
// call, and used again by the calls after it, so that a reusable context
// allocates nothing for inputs of a size class it has met.
golomb_status DecodeOneShot(std::unique_ptr<StreamDecoder>& decoder, const void* src,
                            size_t src_size, void* dst, size_t dst_capacity, size_t* dst_size,
                            size_t* src_used);

} // namespace golomb::detail
