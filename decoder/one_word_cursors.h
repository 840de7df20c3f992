#pragma once

// The fast loop over a stream decoded one code word a lookup. Its cursors
// keep two registers each instead of a BitCursor's three, so that six of
// them run in one loop: each lookup is a chain of a shift, a load and a
// shift, and only that many independent chains keep the processor busy.
#include "decoder/bit_cursor.h"
#include "decoder/one_word_table.h"
#include "decoder/warm_lines.h"
#include "format/byte_order.h"
#include "format/cache_line.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace golomb::detail
{

// A cursor that counts its bits by a marker: `bits` was loaded at `at`
// with its lowest bit set and has since moved left by every bit taken, so
// the next bit lies `ctz(bits)` bits after `at`, and the bits above the
// marker are the stream's own.
struct MarkedCursor
{
    const uint8_t* at;
    uint64_t bits;
};

// Moves `at` to the byte of the next bit and loads 64 bits there: at least
// 56 bits stand above the marker, and `at` moves at most 7 bytes on.
inline void Reload(MarkedCursor& cursor)
{
    const unsigned taken = unsigned(__builtin_ctzll(cursor.bits));
    cursor.at += taken >> 3;
    cursor.bits = (LoadBigEndian64(cursor.at) | 1) << (taken & 7);
}

// Loads 8 bytes at or before `cursor.in`.
inline MarkedCursor Marked(const BitCursor& cursor)
{
    const uint8_t* const at = cursor.in - ((cursor.count + 7) >> 3);
    const int skip = int(cursor.in - at) * 8 - cursor.count;
    return MarkedCursor{at, (LoadBigEndian64(at) | 1) << skip};
}

// The same place as a BitCursor, straight after a Reload: no load.
inline BitCursor Counted(const MarkedCursor& cursor)
{
    const int taken = __builtin_ctzll(cursor.bits);
    assert(taken <= 7);
    return BitCursor{cursor.at + 7, cursor.bits & (cursor.bits - 1), 56 - taken};
}

// Redoes the round of a cursor that met a code word longer than the window,
// from the bits it had at the round's start, up to that word.
inline void TakeRoundUpToLongWord(MarkedCursor& cursor, uint64_t startBits,
                                  const OneWordTable& table, uint8_t*& out)
{
    cursor.bits = startBits;
    for (uint16_t entry = table.Lookup(cursor.bits); !(entry & OneWordTable::kLongWord);
         entry = table.Lookup(cursor.bits))
    {
        *out++ = uint8_t(entry >> 8);
        cursor.bits <<= entry & 63;
    }
}

// Runs up to `rounds` rounds on each of N cursors, each round writing
// kStepsPerRound bytes at fixed places. A cursor loads once at or before
// where it starts and once after each round, which moves it at most 7
// bytes on. It stops after a round in which a cursor met a code word longer
// than the window, that cursor standing on it for the checked rounds.
template <int N>
void RunOneWordCursors(BitCursor* const* cursors, uint8_t** const* outs, const OneWordTable& table,
                       size_t rounds, WarmLines& warm)
{
    const int kSteps = OneWordTable::kStepsPerRound;
    static_assert(N * kSteps <= kCacheLine, "a line a round keeps ahead of the output");
    MarkedCursor cursor[N];
    uint8_t* out[N];
    for (int i = 0; i < N; ++i)
    {
        cursor[i] = Marked(*cursors[i]);
        out[i] = *outs[i];
    }
    uint64_t start[N];
    bool stuck = false;
    for (size_t round = 0; round < rounds && !stuck; ++round)
    {
        WarmAhead<1, true>(warm.out, warm.outEnd);
        for (int i = 0; i < N; ++i)
            start[i] = cursor[i].bits;
        // A long word repeats to the end of the round: the last step sees it.
        uint16_t last = 0;
        for (int step = 0; step < kSteps; ++step)
            for (int i = 0; i < N; ++i)
            {
                const uint16_t entry = table.Lookup(cursor[i].bits);
                out[i][step] = uint8_t(entry >> 8);
                cursor[i].bits <<= entry & 63;
                if (step == kSteps - 1)
                    last |= entry;
            }
        stuck = last & OneWordTable::kLongWord;
        if (stuck)
            break;
        for (int i = 0; i < N; ++i)
        {
            out[i] += kSteps;
            Reload(cursor[i]);
        }
    }
    // Out of the loop, where the rare round that met a long word is ended.
    for (int i = 0; i < N && stuck; ++i)
    {
        if (table.Lookup(cursor[i].bits) & OneWordTable::kLongWord)
            TakeRoundUpToLongWord(cursor[i], start[i], table, out[i]);
        else
            out[i] += kSteps;
        Reload(cursor[i]);
    }
    for (int i = 0; i < N; ++i)
    {
        *cursors[i] = Counted(cursor[i]);
        *outs[i] = out[i];
    }
}

} // namespace golomb::detail
