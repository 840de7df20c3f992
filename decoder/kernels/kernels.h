#pragma once

// The kernels built for some processors only. Each is compiled for its
// architecture alone, as decoder/CMakeLists.txt decides and says by a
// definition; kernels/dispatch.cpp is the one place that asks which of them
// this processor runs.
#include "decoder/vector_lanes.h"

namespace golomb::detail
{

#ifdef GOLOMB_KERNEL_X86_AVX512
// x86_avx512.cpp: whether the processor has every instruction it uses.
bool Avx512LanesSupported();
uint32_t RunLanesAvx512(LaneSet& lanes, const uint8_t* base, uint32_t divisor, int width,
                        const uint8_t* bytes);
#endif

} // namespace golomb::detail
