#include "decoder/lane_span.h"

#include "decoder/code_word_table.h"
#include "decoder/span_steps.h"
#include "decoder/vector_lanes.h"

#include <algorithm>
#include <cassert>
#include <memory>

namespace golomb::detail
{

const int kGuessLanes = LaneSet::kLanes - 1;

// The lanes and the guesses in all but the first.
struct Lanes : HeapObject
{
    LaneSet set;
    Guess guesses[kGuessLanes];
    int started;
};

namespace
{
// The room the lanes share for a span whose guess has `guessRoom`: a quarter
// more. A block is read to fill 0.9 of its guess's room, and each lane
// plans to fill kGuessRoomPlanned of its share, so that a denser stretch
// does not cut it short. Shares of the guess's room alone cover a little
// less input than the block holds: the last lane, which runs on to the end,
// then ran out of room, and one cursor decoded the rest alone. Tuned on the
// bench sets: a quarter more took text and binary a tenth less time on
// one core, half more no less.
size_t LaneRoom(size_t guessRoom)
{
    return guessRoom + guessRoom / 4;
}
} // namespace

SpanScratch::SpanScratch(size_t guessRoom) : guessRoom(guessRoom), ahead(LaneRoom(guessRoom)) {}

void SpanScratch::Populate(size_t room)
{
    ahead.Populate(LaneRoom(room));
}

SpanScratch::~SpanScratch() = default;

Lanes& SpanScratch::GetLanes()
{
    if (!m_lanes)
        m_lanes.reset(new Lanes);
    return *m_lanes;
}

size_t SpanScratch::MemoryBytes() const
{
    return sizeof *this + ahead.size() + (m_lanes ? sizeof(Lanes) : 0);
}

namespace
{
// Below this many input bytes a lane, starting the guesses costs more than
// the lanes save. Tuned on the bench sets.
const size_t kMinLaneSegment = 2048;
// Boundaries a lane's guess records: in vector lanes a code word costs a
// fraction of the scalar steps that record them, and almost every lane
// falls into step within a few words. Tuned on the bench sets.
const int kLaneBoundaries = 32;
// Below this many input bytes a symbol (4.4 bits), the scalar loop's table
// decodes several short words a lookup and keeps up with the lanes, which
// take one word a step. Tuned on the bench sets: at 3.7 bits a symbol both
// decode alike, at 5.5 bits the lanes take a sixth less time.
const double kMinLaneBytesPerSymbol = 0.55;
// Pauses in one set of lanes beyond which code words too long for a round
// are common enough that the lanes no longer pay.
const int kMaxPauses = 64;

// A lane stops this many bits before the last position a cursor may refill
// at: its last round takes at most 57 bits past its stop, so a cursor can be
// made wherever the lane ends.
const int64_t kLaneReach = 64;

// A cursor at bit `position`, which may lie up to 8 bytes past `inLast`
// where only the bytes up to the end can be read: then it counts only the
// rest of its own byte, and the next refill is left to a careful reader.
inline BitCursor CursorWithin(const uint8_t* base, int64_t position, const uint8_t* inLast)
{
    if (base + position / 8 <= inLast)
        return CursorAt(base, position);
    const int bit = int(position % 8);
    if (bit == 0)
        return BitCursor{base + position / 8, 0, 0};
    return BitCursor{base + position / 8 + 1, uint64_t(base[position / 8]) << (56 + bit), 8 - bit};
}

// As many code words a round as the bits of a reload likely hold, judged
// by the input per symbol so far: 57 bits hold six words of 8.5 bits (random
// bytes), eight of 7 bits or fewer. Tuned on the bench sets: steps for words
// past the reload cost as much as the words kept.
template <class Table> int WordsPerRound(const SpanInput<Table>& run)
{
    const double words = LaneSet::kReloadBits / (8 * run.bytesPerSymbol);
    return std::max(4, std::min(LaneSet::kMaxWordsPerRound, int(words)));
}

// Puts the span's cursor in lane 0 and a guess in each further lane, evenly
// spread over the input after it, each no further than its share of
// `buffer` can likely take. Returns the lanes started.
template <class Table>
int StartLanes(Lanes& lanes, const Span& span, const SpanInput<Table>& run, ByteBuffer& buffer)
{
    LaneSet& set = lanes.set;
    const int64_t end = BitPosition(BitCursor{run.inLast, 0, 0}, run.base) - kLaneReach;
    const uint8_t* const main = span.cursor.in;
    if (main >= run.inLast)
        return 0;
    const size_t share = buffer.size() / kGuessLanes;
    const size_t room = std::min(size_t(span.outEnd - span.out), size_t(span.left));
    const size_t segment = std::min({size_t(run.inLast - main) / LaneSet::kLanes,
                                     InputFitting(share, run), InputFitting(room, run)});
    if (segment < kMinLaneSegment)
        return 0;
    set.wordsPerRound = WordsPerRound(run);
    set.position[0] = uint64_t(BitPosition(span.cursor, run.base));
    set.out[0] = span.out;
    // CanRound has left kOutputMargin of room and count.
    set.outLast[0] = span.out + room - kOutputMargin;
    int started = 1;
    for (; started < LaneSet::kLanes; ++started)
    {
        Guess& guess = lanes.guesses[started - 1];
        const uint8_t* const start = main + started * segment;
        if (!StartGuess(guess, start, kNoStop, run, buffer.data() + (started - 1) * share, share,
                        kLaneBoundaries))
            break;
        set.stop[started - 1] = uint64_t(BitPosition(BitCursor{start, 0, 0}, run.base));
        set.position[started] = uint64_t(BitPosition(guess.cursor, run.base));
        set.out[started] = guess.out;
        set.outLast[started] = guess.last;
    }
    // The last lane runs on as far as a lane may. The others stop where the
    // next starts, a segment or more before that: no lane starts in the
    // last segment of the input.
    assert(started == 1 || set.stop[started - 2] < uint64_t(end));
    set.stop[started - 1] = uint64_t(end);
    for (int i = started; i < LaneSet::kLanes; ++i)
    {
        set.position[i] = 0;
        set.stop[i] = 0;
        set.out[i] = nullptr;
        set.outLast[i] = nullptr;
    }
    return started;
}

// Moves a paused lane on by one checked round, which takes a code word of
// any length; a word that runs past the input ends the lane.
template <class Table> void StepAlone(LaneSet& set, int lane, const SpanInput<Table>& run)
{
    BitCursor cursor = CursorAt(run.base, int64_t(set.position[lane]));
    uint8_t* out = set.out[lane];
    if (CheckedRound(cursor, run, out) == kLongCodeWord)
    {
        set.stop[lane] = set.position[lane];
        return;
    }
    set.position[lane] = uint64_t(BitPosition(cursor, run.base));
    set.out[lane] = out;
}

// Runs the lanes until every one has stopped; false when they paused so
// often that they stopped early.
template <class Table> bool RunLanes(LaneSet& set, const SpanInput<Table>& run)
{
    for (int pauses = 0;;)
    {
        uint32_t paused =
            RunVectorLanes(set, run.base, run.code.divisor, run.code.width, run.code.bytes);
        if (paused == 0)
            return true;
        if (++pauses > kMaxPauses)
            return false;
        for (; paused != 0; paused &= paused - 1)
            StepAlone(set, __builtin_ctz(paused), run);
    }
}

// Joins the lanes in order: the span takes lane 0's output, decodes exactly
// until it meets the next lane's guess and takes that one's output, and so
// on while each lane reached its stop.
template <class Table> void JoinLanes(Span& span, Lanes& lanes, const SpanInput<Table>& run)
{
    const LaneSet& set = lanes.set;
    span.left -= uint32_t(set.out[0] - span.out);
    span.out = set.out[0];
    span.cursor = CursorWithin(run.base, int64_t(set.position[0]), run.inLast);
    for (int i = 1; i < lanes.started && set.position[i - 1] >= set.stop[i - 1]; ++i)
    {
        Guess& guess = lanes.guesses[i - 1];
        guess.out = set.out[i];
        guess.cursor = CursorWithin(run.base, int64_t(set.position[i]), run.inLast);
        Meeting meeting;
        while ((meeting = Meet(guess, BitPosition(span.cursor, run.base))) == NotYet &&
               CanRound(span, run.inLast))
            Round(span, run);
        if (meeting != InStep || span.longCodeWord)
            return;
        const uint8_t* const before = span.out;
        TakeOver(span, guess);
        if (span.out == before || span.left == 0)
            return;
    }
}
} // namespace

template <class Table>
void DecodeSpanInLanes(Span& span, const SpanInput<Table>& run, SpanScratch& scratch)
{
    if (run.bytesPerSymbol < kMinLaneBytesPerSymbol)
        return;
    Lanes& lanes = scratch.GetLanes();
    while (CanRound(span, run.inLast))
    {
        const int64_t from = BitPosition(span.cursor, run.base);
        lanes.started = StartLanes(lanes, span, run, scratch.ahead);
        if (lanes.started == 0)
            return;
        lanes.set.warm = scratch.warm;
        const bool steady = RunLanes(lanes.set, run);
        scratch.warm = lanes.set.warm;
        JoinLanes(span, lanes, run);
        if (!steady || BitPosition(span.cursor, run.base) == from)
            return;
    }
}

template void DecodeSpanInLanes(Span&, const SpanInput<NarrowTable>&, SpanScratch&);
template void DecodeSpanInLanes(Span&, const SpanInput<WideTable>&, SpanScratch&);

} // namespace golomb::detail
