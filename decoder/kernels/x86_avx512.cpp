// The vector lanes on x86-64 with AVX-512 (VBMI, VBMI2 and IFMA among it): built
// only for x86-64, and run only where kernels/dispatch.cpp finds the
// instructions.
#include "decoder/kernels/kernels.h"

// GCC 12's own AVX-512 header leaves registers undefined on purpose and then
// warns of them (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace golomb::detail
{

// Only these functions use the instructions; the dispatch asks
// Avx512LanesSupported first.
#define LANE_TARGET                                                                                \
    __attribute__((                                                                                \
        target("avx512f,avx512bw,avx512cd,avx512dq,avx512vbmi,avx512vbmi2,avx512ifma,prfchw")))

namespace
{
const int kPerRegister = 8;
const int kGroups = LaneSet::kLanes / kPerRegister;
static_assert(LaneSet::kLanes % kPerRegister == 0, "lanes fill whole registers");
const int kReloadBits = LaneSet::kReloadBits;
static_assert(LaneSet::kMaxWordsPerRound <= int(LaneSet::kRoundStore),
              "a round's symbols fit its store");

// The 256-entry symbol table in four registers.
struct SymbolTable
{
    __m512i quarter[4];
};

// The table's byte for each byte of `indices`.
LANE_TARGET inline __m512i LookUp(const SymbolTable& table, __m512i indices)
{
    // Each two-register permute picks by an index's low seven bits; bit 7
    // chooses between the halves.
    const __m512i low = _mm512_permutex2var_epi8(table.quarter[0], indices, table.quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(table.quarter[2], indices, table.quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indices), low, high);
}

// The 64 bits of the stream from each lane's position, inverted: ones in
// the stream become leading zeros, which the lanes count.
LANE_TARGET inline __m512i Reload(const uint8_t* base, __m512i position)
{
    // Byte order reversed within each 64-bit lane: the stream is read most
    // significant bit first.
    const __m512i reverse = _mm512_set4_epi64(0x08090a0b0c0d0e0fULL, 0x0001020304050607ULL,
                                              0x08090a0b0c0d0e0fULL, 0x0001020304050607ULL);
    const __m512i words = _mm512_shuffle_epi8(
        _mm512_i64gather_epi64(_mm512_srli_epi64(position, 3), base, 1), reverse);
    const __m512i loaded =
        _mm512_sllv_epi64(words, _mm512_and_si512(position, _mm512_set1_epi64(7)));
    return _mm512_ternarylogic_epi64(loaded, loaded, loaded, 0x55);
}
} // namespace

bool Avx512LanesSupported()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("avx512ifma");
}

namespace
{
// The lanes with kSteps code words a round. kLastIsZero: the table's byte
// 255 is zero (a table of fewer entries, or one that ends in 0x00), so an
// index past the table may be clamped to 255 instead of being masked.
template <int kSteps, bool kLastIsZero>
LANE_TARGET uint32_t RunRounds(LaneSet& lanes, const uint8_t* base, uint32_t divisor, int width,
                               const uint8_t* bytes)
{
    SymbolTable table;
    for (int i = 0; i < 4; ++i)
        table.quarter[i] = _mm512_loadu_si512(bytes + 64 * i);
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i multiplier = _mm512_set1_epi64(divisor);
    // A word is its ones, then its zero-bit and remainder: `wordBits` more.
    const __m512i wordBits = _mm512_set1_epi64(1 + width);
    const __m128i wordShift = _mm_cvtsi32_si128(1 + width);
    // With a lane's bits shifted past the ones, the inverted zero-bit (a one)
    // tops the inverted remainder: flipping both gives the remainder.
    const __m128i remainderShift = _mm_cvtsi32_si128(63 - width);
    const __m512i remainderFlip = _mm512_set1_epi64((int64_t(2) << width) - 1);
    const __m512i lastIndex = _mm512_set1_epi64(255);
    // The ones that the words up to each step may hold in the bits a reload
    // holds, and the byte each step's symbol takes in its lane. The limit
    // is negative for steps whose words cannot fit even without ones, so it
    // is compared signed.
    __m512i onesLimit[kSteps], stepByte[kSteps];
    for (int step = 0; step < kSteps; ++step)
    {
        onesLimit[step] = _mm512_set1_epi64(kReloadBits - (step + 1) * int64_t(1 + width));
        stepByte[step] = _mm512_set1_epi64(int64_t(0xFF) << (8 * step));
    }

    __m512i position[kGroups], stop[kGroups], out[kGroups], outLast[kGroups];
    __mmask8 running[kGroups];
    for (int g = 0; g < kGroups; ++g)
    {
        position[g] = _mm512_loadu_si512(lanes.position + kPerRegister * g);
        stop[g] = _mm512_loadu_si512(lanes.stop + kPerRegister * g);
        out[g] = _mm512_loadu_si512(lanes.out + kPerRegister * g);
        outLast[g] = _mm512_loadu_si512(lanes.outLast + kPerRegister * g);
        running[g] = _mm512_cmplt_epu64_mask(position[g], stop[g]) &
                     _mm512_cmple_epu64_mask(out[g], outLast[g]);
    }
    uint32_t paused = 0;
    WarmLines warm = lanes.warm;
    for (;;)
    {
        WarmAhead<LaneSet::kWarmLines, true>(warm.out, warm.outEnd);
        WarmAhead<LaneSet::kWarmLines, false>(warm.in, warm.inEnd);
        bool anyRunning = false;
        for (int g = 0; g < kGroups; ++g)
            anyRunning |= running[g] != 0;
        if (!anyRunning || paused != 0)
            break;
        __m512i lane[kGroups], ones[kGroups], keptOnes[kGroups], words[kGroups];
        __m512i indices[kGroups], outside[kGroups];
        for (int g = 0; g < kGroups; ++g)
        {
            lane[g] = Reload(base, position[g]);
            ones[g] = _mm512_setzero_si512();
            keptOnes[g] = _mm512_setzero_si512();
            words[g] = _mm512_setzero_si512();
            indices[g] = _mm512_setzero_si512();
            outside[g] = _mm512_setzero_si512();
        }
        // The groups' steps interleave: each group's words form one chain
        // of dependent shifts, and three chains keep the vector units busy.
        for (int step = 0; step < kSteps; ++step)
        {
            for (int g = 0; g < kGroups; ++g)
            {
                const __m512i leading = _mm512_lzcnt_epi64(lane[g]);
                ones[g] = _mm512_add_epi64(ones[g], leading);
                // Past the bits a reload holds a lane is filler: the
                // words that end there, and all after them, are not kept.
                const __mmask8 whole = _mm512_cmple_epi64_mask(ones[g], onesLimit[step]);
                keptOnes[g] = _mm512_mask_mov_epi64(keptOnes[g], whole, ones[g]);
                words[g] = _mm512_mask_add_epi64(words[g], whole, words[g], one);
                // Shifts by 64 or more give zero, so neither 64 leading ones
                // nor a zero width needs a case.
                const __m512i rest = _mm512_sllv_epi64(lane[g], leading);
                lane[g] = _mm512_sll_epi64(rest, wordShift);
                const __m512i remainder =
                    _mm512_xor_si512(_mm512_srl_epi64(rest, remainderShift), remainderFlip);
                const __m512i index = _mm512_madd52lo_epu64(remainder, leading, multiplier);
                // Each step's index byte enters a lane at its top and moves
                // down a byte a step, so that the steps' bytes end in order.
                // An index past the table gives a zero byte.
                if (kLastIsZero)
                    indices[g] =
                        _mm512_shrdi_epi64(indices[g], _mm512_min_epu64(index, lastIndex), 8);
                else
                {
                    indices[g] = _mm512_shrdi_epi64(indices[g], index, 8);
                    outside[g] =
                        _mm512_mask_or_epi64(outside[g], _mm512_cmpgt_epu64_mask(index, lastIndex),
                                             outside[g], stepByte[step]);
                }
            }
        }
        if (kSteps < 8)
        {
            for (int g = 0; g < kGroups; ++g)
                indices[g] = _mm512_srli_epi64(indices[g], 8 * (8 - kSteps));
        }
        for (int g = 0; g < kGroups; ++g)
        {
            // A lane whose first word is longer than a reload holds pauses.
            const __mmask8 stuck =
                _mm512_mask_cmpeq_epu64_mask(running[g], words[g], _mm512_setzero_si512());
            const __mmask8 moving = running[g] & __mmask8(~stuck);
            paused |= uint32_t(stuck) << (kPerRegister * g);
            // The symbols past the words kept are overwritten by the next
            // round's store.
            const __m512i symbols =
                kLastIsZero ? LookUp(table, indices[g])
                            : _mm512_andnot_si512(outside[g], LookUp(table, indices[g]));
            _mm512_mask_i64scatter_epi64(nullptr, moving, out[g], symbols, 1);
            out[g] = _mm512_mask_add_epi64(out[g], moving, out[g], words[g]);
            const __m512i taken =
                _mm512_add_epi64(keptOnes[g], _mm512_mul_epu32(words[g], wordBits));
            position[g] = _mm512_mask_add_epi64(position[g], moving, position[g], taken);
            running[g] = _mm512_mask_cmplt_epu64_mask(moving, position[g], stop[g]) &
                         _mm512_mask_cmple_epu64_mask(moving, out[g], outLast[g]);
        }
    }
    lanes.warm = warm;
    for (int g = 0; g < kGroups; ++g)
    {
        _mm512_storeu_si512(lanes.position + kPerRegister * g, position[g]);
        _mm512_storeu_si512(lanes.out + kPerRegister * g, out[g]);
    }
    return paused;
}
} // namespace

namespace
{
template <bool kLastIsZero>
uint32_t RunWithSteps(LaneSet& lanes, const uint8_t* base, uint32_t divisor, int width,
                      const uint8_t* bytes)
{
    switch (lanes.wordsPerRound)
    {
    case 4:
        return RunRounds<4, kLastIsZero>(lanes, base, divisor, width, bytes);
    case 5:
        return RunRounds<5, kLastIsZero>(lanes, base, divisor, width, bytes);
    case 6:
        return RunRounds<6, kLastIsZero>(lanes, base, divisor, width, bytes);
    case 7:
        return RunRounds<7, kLastIsZero>(lanes, base, divisor, width, bytes);
    default:
        static_assert(LaneSet::kMaxWordsPerRound == 8, "every count of words has its case");
        return RunRounds<8, kLastIsZero>(lanes, base, divisor, width, bytes);
    }
}
} // namespace

uint32_t RunLanesAvx512(LaneSet& lanes, const uint8_t* base, uint32_t divisor, int width,
                        const uint8_t* bytes)
{
    return bytes[255] == 0 ? RunWithSteps<true>(lanes, base, divisor, width, bytes)
                           : RunWithSteps<false>(lanes, base, divisor, width, bytes);
}

} // namespace golomb::detail
