// The one place that chooses the processor's kernels, once a process. A
// kernel for another processor is one more file in kernels/ and one more
// line below. GOLOMB_DISABLE_CPU_FEATURES=1 in the environment keeps every
// run to the generic code, so that tests and benchmarks can hold both paths
// to the same results on any machine.
#include "decoder/kernels/kernels.h"

#include <cstdlib>
#include <cstring>

namespace golomb::detail
{

namespace
{
typedef uint32_t (*LaneKernel)(LaneSet& lanes, const uint8_t* base, uint32_t divisor, int width,
                               const uint8_t* bytes);

bool FeaturesDisabled()
{
    const char* const value = std::getenv("GOLOMB_DISABLE_CPU_FEATURES");
    return value && *value && std::strcmp(value, "0") != 0;
}

LaneKernel ChooseLaneKernel()
{
    if (FeaturesDisabled())
        return nullptr;
#ifdef GOLOMB_KERNEL_X86_AVX512
    if (Avx512LanesSupported())
        return &RunLanesAvx512;
#endif
    return nullptr;
}

LaneKernel LaneKernelChosen()
{
    static const LaneKernel chosen = ChooseLaneKernel();
    return chosen;
}
} // namespace

bool VectorLanesAvailable()
{
    return LaneKernelChosen() != nullptr;
}

uint32_t RunVectorLanes(LaneSet& lanes, const uint8_t* base, uint32_t divisor, int width,
                        const uint8_t* bytes)
{
    return LaneKernelChosen()(lanes, base, divisor, width, bytes);
}

} // namespace golomb::detail
