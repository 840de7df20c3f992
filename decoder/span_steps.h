#pragma once

// The steps every way of decoding a span shares: starting a guess, a round
// with its checks, and taking over a guess's output.
#include "decoder/decode_span.h"

#include <algorithm>

namespace golomb::detail
{

// Starts `guess` at `start` with `room` bytes of `buffer` for its output and
// records its first `boundaries`; false when it cannot.
template <class Table>
inline bool StartGuess(Guess& guess, const uint8_t* start, int64_t stop,
                       const SpanInput<Table>& run, uint8_t* buffer, size_t room,
                       int boundaries = kBoundaries)
{
    guess.cursor = BitCursor{start, 0, 0};
    guess.stop = stop;
    guess.begin = buffer;
    guess.out = buffer;
    guess.last = buffer + room - kOutputMargin;
    guess.next = 0;
    guess.recorded = boundaries;
    guess.running = false;
    for (int i = 0; i < boundaries; ++i)
    {
        if (guess.cursor.in > run.inLast)
            return false;
        guess.boundaries[i] = BitPosition(guess.cursor, run.base);
        Refill(guess.cursor);
        if (!DecodeAlone(guess.cursor, run.code, guess.out))
            return false;
    }
    guess.running = true;
    return true;
}

// The share of a guess's output room planned for: a stretch of input denser
// in symbols than the measure so far fills the rest instead of cutting the
// guess short. Tuned on the bench sets; 0.8 to 0.9 decode alike.
const double kGuessRoomPlanned = 0.85;

// The input whose symbols would fill `room` bytes of output, judged by the
// symbols so far.
template <class Table> inline double InputFilling(size_t room, const SpanInput<Table>& run)
{
    return double(room) * run.bytesPerSymbol;
}

// The input whose symbols will likely fit `room` bytes of output.
template <class Table> inline size_t InputFitting(size_t room, const SpanInput<Table>& run)
{
    return size_t(InputFilling(room, run) * kGuessRoomPlanned);
}

// One round with its checks done: a code word too long for a round is
// decoded on its own, refilling as it goes. Returns the symbols written, or
// kLongCodeWord, having taken nothing, when that word runs past `inLast`.
template <class Table>
inline uint32_t CheckedRound(BitCursor& cursor, const SpanInput<Table>& run, uint8_t*& out)
{
    const uint32_t symbols = DecodeRound(cursor, run.code, out);
    if (symbols != kLongCodeWord)
        return symbols;
    return DecodeLong(cursor, run.code, run.inLast, out) ? 1 : kLongCodeWord;
}

inline bool CanRound(const Span& span, const uint8_t* inLast)
{
    return span.cursor.in <= inLast && span.out <= span.outEnd - kOutputMargin &&
           span.left >= kOutputMargin && !span.longCodeWord;
}

template <class Table> inline void Round(Span& span, const SpanInput<Table>& run)
{
    const uint32_t symbols = CheckedRound(span.cursor, run, span.out);
    if (symbols == kLongCodeWord)
        span.longCodeWord = true;
    else
        span.left -= symbols;
}

// Appends the guess's output from the boundary where the cursors met and
// moves the span to where the guess stopped; nothing when the output has no
// room for it or the count ends inside it.
inline void TakeOver(Span& span, const Guess& guess)
{
    const uint8_t* const from = guess.begin + guess.next;
    const uint8_t* const end = guess.out;
    const size_t kept = size_t(end - from);
    // Where the count ends inside the guess, the guess does not know where
    // its last counted code word ends, and the stream's length, which tells
    // where a joined stream starts, must be exact: the span decodes on
    // alone. Only the last stretch of a stream is affected.
    if (kept < span.left && kept <= size_t(span.outEnd - span.out))
    {
        span.out = std::copy(from, end, span.out);
        span.left -= uint32_t(kept);
        span.cursor = guess.cursor;
    }
}

} // namespace golomb::detail
