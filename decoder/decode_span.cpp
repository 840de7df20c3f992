#include "decoder/decode_span.h"

#include "decoder/code_word_table.h"
#include "decoder/lane_span.h"
#include "decoder/one_word_cursors.h"
#include "decoder/span_steps.h"
#include "format/cache_line.h"

#include <algorithm>
#include <limits>

namespace golomb::detail
{

namespace
{
// Bounds of one round of the table's loop: Refill moves a cursor at most 7
// bytes on, a round takes at most 63 bits and writes at most
// kStepsPerRound * kSymbolsPerEntry bytes. The one-word loop keeps within
// the same input and bits.
const size_t kRoundInput = 7;
const int64_t kRoundBits = 63;
const size_t kRoundOutput = kStepsPerRound * CodeWordEntry::kSymbolsPerEntry;

// What sets the table's loop and the one-word loop apart, in one place.
struct FastLoop
{
    // Guesses running beside the exact cursor: as many as the loop keeps in
    // registers with it.
    int guesses;
    // The guesses take no more than this part of a guess's room: the
    // table's loop was tuned with a third. The one-word loop's six cursors
    // take all of it, which makes their shares twice those of the three:
    // on random bytes that took 2 ms off a one-thread decode of 45, in a
    // third as many guesses started.
    size_t roomPart;
    size_t roundOutput; // the most bytes a round writes
    // 1 where a cursor loads after each round instead of before it: one
    // round fewer then keeps its last load at or before `inLast`.
    size_t loadsAfter;
};
constexpr FastLoop kTableLoop = {2, 3, kRoundOutput, 0};
constexpr FastLoop kOneWordLoop = {5, 1, OneWordTable::kStepsPerRound, 1};
const int kMostGuesses = kOneWordLoop.guesses;

template <class Table> const FastLoop& LoopOf(const SpanInput<Table>& run)
{
    return run.code.oneWord ? kOneWordLoop : kTableLoop;
}

// Below this many input bytes per cursor, guessing does not pay.
const size_t kMinSegment = 4096;

// Spreads up to LoopOf(run).guesses guesses evenly over the input after
// `main`, each no further than the output room can likely take (or can take
// at all, where that leaves no short rest): every cursor's output must fit
// its share of `room`. Returns how many started, in stream order.
template <class Table>
int StartGuesses(Guess* guesses, const BitCursor& main, const SpanInput<Table>& run, size_t room,
                 SpanScratch& scratch)
{
    if (main.in >= run.inLast)
        return 0;
    const FastLoop& loop = LoopOf(run);
    const int count = loop.guesses;
    const size_t share = std::min(room, scratch.guessRoom / loop.roomPart) / (count + 1);
    const size_t rest = size_t(run.inLast - main.in);
    size_t segment = std::min(rest / (count + 1), InputFitting(share, run));
    // A set that would leave a rest too short for guesses of its own takes
    // it too, where the shares hold it without the planned margin: the main
    // cursor alone decodes at a third of the speed. On the bench sets this
    // left it a third as many symbols or fewer, and took a twentieth off
    // the time of a stream decoded here throughout (geometric).
    if (rest - (count + 1) * segment < (count + 1) * kMinSegment &&
        double(rest / (count + 1)) <= InputFilling(share, run))
        segment = rest / (count + 1);
    if (segment < kMinSegment)
        return 0;
    int started = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint8_t* const start = main.in + (i + 1) * segment;
        // Each stops where the next starts; the last runs on.
        const int64_t stop =
            i + 1 < count ? BitPosition(BitCursor{start + segment, 0, 0}, run.base) : kNoStop;
        if (!StartGuess(guesses[started], start, stop, run, scratch.ahead.data() + i * share,
                        share))
            break;
        ++started;
    }
    return started;
}

// One round of a guess, while it has input and room and has not reached
// where the next guess starts.
template <class Table> void AdvanceGuess(Guess& guess, const SpanInput<Table>& run)
{
    if (!guess.running)
        return;
    if (guess.cursor.in > run.inLast || guess.out > guess.last ||
        BitPosition(guess.cursor, run.base) >= guess.stop ||
        CheckedRound(guess.cursor, run, guess.out) == kLongCodeWord)
        guess.running = false;
}

// Fewer rounds than this are left to the checked loop.
const size_t kMinBurst = 4;

// Runs up to `rounds` rounds on each of N cursors in one loop, so that their
// independent chains of lookups overlap. Copies in locals keep every cursor
// in registers: stores through an output pointer could alias anything in
// memory. It stops after a round in which a cursor met a code word too long
// for it, which the checked rounds then take.
//
// A round also brings a line of `warm`'s output to cache, no less than the
// cursors' rounds write. Its input is left alone: the cursors read on from
// where they are, which the processor's prefetchers follow, and warming it
// here took random bytes a fortieth longer (generic kernel).
template <int N, class Table>
void RunCursors(BitCursor* const* cursors, uint8_t** const* outs, const CodeBook<Table>& book,
                size_t rounds, WarmLines& warm)
{
    static_assert(N * kRoundOutput <= kCacheLine, "a line a round keeps ahead of the output");
    const CodeBook<Table> code = book;
    BitCursor cursor[N];
    uint8_t* out[N];
    for (int i = 0; i < N; ++i)
    {
        cursor[i] = *cursors[i];
        out[i] = *outs[i];
    }
    for (size_t round = 0; round < rounds; ++round)
    {
        WarmAhead<1, true>(warm.out, warm.outEnd);
        bool stuck = false;
        for (int i = 0; i < N; ++i)
            stuck |= DecodeRound(cursor[i], code, out[i]) == kLongCodeWord;
        if (stuck)
            break;
    }
    for (int i = 0; i < N; ++i)
    {
        *cursors[i] = cursor[i];
        *outs[i] = out[i];
    }
}

// Runs the fast loop the stream's code book takes over `running` cursors.
template <class Table>
void RunRunning(int running, BitCursor* const* cursors, uint8_t** const* outs,
                const CodeBook<Table>& code, size_t rounds, WarmLines& warm)
{
    static_assert(kTableLoop.guesses == 2 && kOneWordLoop.guesses == 5,
                  "one case a number of cursors");
    if (code.oneWord)
    {
        const OneWordTable& table = *code.oneWord;
        switch (running)
        {
        case 1:
            return RunOneWordCursors<1>(cursors, outs, table, rounds, warm);
        case 2:
            return RunOneWordCursors<2>(cursors, outs, table, rounds, warm);
        case 3:
            return RunOneWordCursors<3>(cursors, outs, table, rounds, warm);
        case 4:
            return RunOneWordCursors<4>(cursors, outs, table, rounds, warm);
        case 5:
            return RunOneWordCursors<5>(cursors, outs, table, rounds, warm);
        default:
            return RunOneWordCursors<6>(cursors, outs, table, rounds, warm);
        }
    }
    switch (running)
    {
    case 1:
        return RunCursors<1>(cursors, outs, code, rounds, warm);
    case 2:
        return RunCursors<2>(cursors, outs, code, rounds, warm);
    default:
        return RunCursors<3>(cursors, outs, code, rounds, warm);
    }
}

// How many rounds a cursor at `position` may run while `position` stays at
// or before `last`, moving at most `step` per round.
template <typename Position, typename Step>
size_t RoundsWithin(Position position, Position last, Step step)
{
    return position > last ? 0 : size_t((last - position) / step) + 1;
}

// Runs the span and its running guesses without a check between rounds, for
// as many rounds as none of them can run out of input, room or count and
// the span cannot pass `until`.
template <class Table>
void Burst(Span& span, Guess* guesses, int count, const SpanInput<Table>& run, int64_t until,
           SpanScratch& scratch)
{
    // `until` may be kNoStop: the difference is taken unsigned, once `until`
    // is ahead.
    const int64_t position = BitPosition(span.cursor, run.base);
    const size_t ahead =
        until > position ? size_t((uint64_t(until) - uint64_t(position)) / kRoundBits) : 0;
    const FastLoop& loop = LoopOf(run);
    const size_t output = loop.roundOutput;
    const auto inputRounds = [&run, &loop](const uint8_t* in)
    {
        const size_t rounds = RoundsWithin(in, run.inLast, kRoundInput);
        return rounds > loop.loadsAfter ? rounds - loop.loadsAfter : 0;
    };
    size_t rounds = std::min(
        {inputRounds(span.cursor.in), RoundsWithin(span.out, span.outEnd - kOutputMargin, output),
         RoundsWithin(size_t(kOutputMargin), size_t(span.left), output), ahead});
    BitCursor* cursors[1 + kMostGuesses] = {&span.cursor};
    uint8_t** outs[1 + kMostGuesses] = {&span.out};
    int running = 1;
    for (int i = 0; i < count; ++i)
    {
        Guess& guess = guesses[i];
        if (!guess.running)
            continue;
        rounds = std::min(
            {rounds, inputRounds(guess.cursor.in), RoundsWithin(guess.out, guess.last, output)});
        cursors[running] = &guess.cursor;
        outs[running] = &guess.out;
        ++running;
    }
    if (rounds < kMinBurst)
        return;
    uint8_t* const before = span.out;
    RunRunning(running, cursors, outs, run.code, rounds, scratch.warm);
    span.left -= uint32_t(span.out - before);
}

} // namespace

template <class Table>
void DecodeSpan(Span& result, const SpanInput<Table>& run, SpanScratch& scratch)
{
    // A local copy: stores through its output pointer cannot alias it, so it
    // stays in registers.
    Span span = result;
    if (run.inLanes)
        DecodeSpanInLanes(span, run, scratch);
    Guess guesses[kMostGuesses];
    int first = 0; // the guess the span meets next
    int active = StartGuesses(guesses, span.cursor, run, span.outEnd - span.out, scratch);
    while (CanRound(span, run.inLast))
    {
        const int64_t next =
            first < active ? guesses[first].boundaries[guesses[first].next] : kNoStop;
        Burst(span, guesses + first, active - first, run, next, scratch);
        // Checked rounds after a burst catch a code word too long for it,
        // and carry the span over the boundaries of the guess it meets.
        if (!CanRound(span, run.inLast))
            break;
        Round(span, run);
        if (first == active)
            continue;
        for (int i = first; i < active; ++i)
            AdvanceGuess(guesses[i], run);
        const Meeting meeting = Meet(guesses[first], BitPosition(span.cursor, run.base));
        if (meeting == NotYet)
            continue;
        if (meeting == InStep && !span.longCodeWord)
            TakeOver(span, guesses[first]);
        // Taken over, or passed without meeting it: on to the next guess,
        // or a fresh set once none is left.
        if (++first == active)
        {
            first = 0;
            active = StartGuesses(guesses, span.cursor, run, span.outEnd - span.out, scratch);
        }
    }
    result = span;
}

template <class Table>
bool DecodeGuess(Guess& guess, const uint8_t* start, const SpanInput<Table>& run, uint8_t* output,
                 size_t room, SpanScratch& scratch)
{
    if (!StartGuess(guess, start, kNoStop, run, output, room))
        return false;
    Span span = {guess.cursor, guess.out, output + room, std::numeric_limits<uint32_t>::max(),
                 false};
    DecodeSpan(span, run, scratch);
    guess.cursor = span.cursor;
    guess.out = span.out;
    return true;
}

template void DecodeSpan(Span&, const SpanInput<NarrowTable>&, SpanScratch&);
template void DecodeSpan(Span&, const SpanInput<WideTable>&, SpanScratch&);
template bool DecodeGuess(Guess&, const uint8_t*, const SpanInput<NarrowTable>&, uint8_t*, size_t,
                          SpanScratch&);
template bool DecodeGuess(Guess&, const uint8_t*, const SpanInput<WideTable>&, uint8_t*, size_t,
                          SpanScratch&);

} // namespace golomb::detail
