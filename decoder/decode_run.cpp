// The fast loop of the decoder. A code stream is one chain of dependent
// steps: where a code word starts depends on every word before it, so one
// cursor leaves most of the processor idle. Further cursors, the guesses,
// start at places further on in the buffer and decode in the same loop, at
// first on wrong code word boundaries. Unary-terminated codes fall back into
// step within a few words: once the main cursor stands exactly on a
// boundary a guess decoded from, both read the same words from there on, and
// the guess's output from that word is kept. Until then a guess is only a
// guess and never reaches the output. The main cursor and its guesses share
// one loop, which keeps the execution units busy; where a second core is
// free, a helper thread decodes the last part of the buffer the same way,
// as one more guess. Code words longer than a refill are decoded in the
// loop too, so that a stream full of them does not end a run at each.
#include "decoder/bit_cursor.h"
#include "decoder/golomb_decoder.h"

#include <algorithm>
#include <limits>

namespace
{
// Guesses running beside the main cursor.
const int kGuesses = 2;
// Boundaries recorded at the start of a guess: the main cursor must land on
// one of them.
const int kBoundaries = 128;
// Below this many input bytes per cursor, guessing does not pay.
const size_t kMinSegment = 4096;

const wxInt64 kNoStop = std::numeric_limits<wxInt64>::max();

// What every cursor of one run shares.
template <class Table> struct RunInput
{
    CodeBook<Table> code;
    const wxUint8* base;   // bit positions count from here
    const wxUint8* inLast; // a cursor may refill while it stands at or before here
    // Input bytes per symbol so far, to place guesses where their output
    // will fit their room.
    double bytesPerSymbol;
};

struct Guess
{
    BitCursor cursor;
    wxInt64 boundaries[kBoundaries]; // where its first code words start
    int next;                        // the first boundary the main cursor has not passed
    wxInt64 stop;                    // it stops on reaching the next guess's start
    wxUint8* begin;                  // its output, one byte per code word
    wxUint8* out;
    wxUint8* last; // it stops once its output passes here
    bool running;
};

// Starts `guess` at `start` with `room` bytes of `buffer` for its output and
// records its first boundaries; false when it cannot.
template <class Table>
bool StartGuess(Guess& guess, const wxUint8* start, wxInt64 stop, const RunInput<Table>& run,
                wxUint8* buffer, size_t room)
{
    guess.cursor = BitCursor{start, 0, 0};
    guess.stop = stop;
    guess.begin = buffer;
    guess.out = buffer;
    guess.last = buffer + room - kOutputMargin;
    guess.next = 0;
    guess.running = false;
    for (int i = 0; i < kBoundaries; ++i)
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

// The input whose symbols will likely fit `room` bytes of output, judged by
// the symbols so far and leaving some room for denser stretches.
template <class Table> size_t InputFitting(size_t room, const RunInput<Table>& run)
{
    return size_t(double(room) * run.bytesPerSymbol * 0.85);
}

// Spreads up to kGuesses guesses evenly between `main` and `limit`, each no
// further than the output room can likely take: every cursor's output must
// fit its share of `room`. Returns how many started, in stream order.
template <class Table>
int StartGuesses(Guess* guesses, const BitCursor& main, const RunInput<Table>& run,
                 const wxUint8* limit, size_t room, ByteBuffer& buffer)
{
    if (main.in >= limit)
        return 0;
    const size_t share = std::min(room, buffer.size()) / (kGuesses + 1);
    const size_t segment =
        std::min(size_t(limit - main.in) / (kGuesses + 1), InputFitting(share, run));
    if (segment < kMinSegment)
        return 0;
    int started = 0;
    for (int i = 0; i < kGuesses; ++i)
    {
        const wxUint8* const start = main.in + (i + 1) * segment;
        // Each stops where the next starts, the last where the span ends.
        const wxInt64 stop = i + 1 < kGuesses || limit < run.inLast
                                 ? BitPosition(BitCursor{start + segment, 0, 0}, run.base)
                                 : kNoStop;
        if (!StartGuess(guesses[started], start, stop, run, buffer.data() + i * share, share))
            break;
        ++started;
    }
    return started;
}

// One round with its checks done: a code word too long for a round is
// decoded on its own, refilling as it goes. Returns the symbols written, or
// kLongCodeWord, having taken nothing, when that word runs past `inLast`.
template <class Table>
wxUint32 CheckedRound(BitCursor& cursor, const RunInput<Table>& run, wxUint8*& out)
{
    const wxUint32 symbols = DecodeRound(cursor, run.code, out);
    if (symbols != kLongCodeWord)
        return symbols;
    return DecodeLong(cursor, run.code, run.inLast, out) ? 1 : kLongCodeWord;
}

// One round of a guess, while it has input and room and has not reached
// where the next guess starts.
template <class Table> void AdvanceGuess(Guess& guess, const RunInput<Table>& run)
{
    if (!guess.running)
        return;
    if (guess.cursor.in > run.inLast || guess.out > guess.last ||
        BitPosition(guess.cursor, run.base) >= guess.stop ||
        CheckedRound(guess.cursor, run, guess.out) == kLongCodeWord)
        guess.running = false;
}

// A stretch of the stream decoded for real.
struct Span
{
    BitCursor cursor;
    wxUint8* out;
    wxUint8* outEnd;
    wxUint32 left;     // symbols it may still write
    bool longCodeWord; // it stopped before a code word that runs past the buffer
};

bool CanRound(const Span& span, const wxUint8* inLast)
{
    return span.cursor.in <= inLast && span.out <= span.outEnd - kOutputMargin &&
           span.left >= kOutputMargin && !span.longCodeWord;
}

template <class Table> void Round(Span& span, const RunInput<Table>& run)
{
    const wxUint32 symbols = CheckedRound(span.cursor, run, span.out);
    if (symbols == kLongCodeWord)
        span.longCodeWord = true;
    else
        span.left -= symbols;
}

enum Meeting
{
    NotYet, // the span has not reached the guess's boundaries
    InStep, // it stands on one of them
    Missed  // it passed them all without standing on one
};

Meeting Meet(Guess& guess, wxInt64 position)
{
    while (guess.next < kBoundaries && guess.boundaries[guess.next] < position)
        ++guess.next;
    if (guess.next == kBoundaries)
        return Missed;
    return guess.boundaries[guess.next] == position ? InStep : NotYet;
}

// Appends the guess's output from the boundary where the cursors met and
// moves the span to where the guess stopped; nothing when the output has no
// room for it.
void TakeOver(Span& span, const Guess& guess)
{
    const wxUint8* const from = guess.begin + guess.next;
    const wxUint8* const end = guess.out;
    const size_t kept = size_t(end - from);
    if (kept >= span.left)
    {
        // The count ends inside the guess: where the cursor stands no
        // longer matters.
        span.out = std::copy(from, from + span.left, span.out);
        span.left = 0;
    }
    else if (kept <= size_t(span.outEnd - span.out))
    {
        span.out = std::copy(from, end, span.out);
        span.left -= wxUint32(kept);
        span.cursor = guess.cursor;
    }
}

// Runs up to `rounds` rounds on each of N cursors in one loop, so that their
// independent chains of lookups overlap. Copies in locals keep every cursor
// in registers: stores through an output pointer could alias anything in
// memory. It stops after a round in which a cursor met a code word too long
// for it, which the checked rounds then take.
template <int N, class Table>
void RunLanes(BitCursor* const* cursors, wxUint8** const* outs, const CodeBook<Table>& book,
              size_t rounds)
{
    const CodeBook<Table> code = book;
    BitCursor cursor[N];
    wxUint8* out[N];
    for (int i = 0; i < N; ++i)
    {
        cursor[i] = *cursors[i];
        out[i] = *outs[i];
    }
    for (size_t round = 0; round < rounds; ++round)
    {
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

// Bounds of one round: Refill moves a cursor at most 7 bytes on, a round
// takes at most 63 bits and writes at most kStepsPerRound * kMaxSymbols
// bytes.
const size_t kRoundInput = 7;
const wxInt64 kRoundBits = 63;
const size_t kRoundOutput = kStepsPerRound * CodeWordEntry::kMaxSymbols;
// Fewer rounds than this are left to the checked loop.
const size_t kMinBurst = 4;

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
void Burst(Span& span, Guess* guesses, int count, const RunInput<Table>& run, wxInt64 until)
{
    // Positions may be negative at the start of a buffer and `until` may be
    // kNoStop: their difference is taken unsigned, once `until` is ahead.
    const wxInt64 position = BitPosition(span.cursor, run.base);
    const size_t ahead =
        until > position ? size_t((wxUint64(until) - wxUint64(position)) / kRoundBits) : 0;
    size_t rounds = std::min({RoundsWithin(span.cursor.in, run.inLast, kRoundInput),
                              RoundsWithin(span.out, span.outEnd - kOutputMargin, kRoundOutput),
                              RoundsWithin(kOutputMargin, span.left, kRoundOutput), ahead});
    BitCursor* cursors[1 + kGuesses] = {&span.cursor};
    wxUint8** outs[1 + kGuesses] = {&span.out};
    int lanes = 1;
    for (int i = 0; i < count; ++i)
    {
        Guess& guess = guesses[i];
        if (!guess.running)
            continue;
        rounds = std::min({rounds, RoundsWithin(guess.cursor.in, run.inLast, kRoundInput),
                           RoundsWithin(guess.out, guess.last, kRoundOutput)});
        cursors[lanes] = &guess.cursor;
        outs[lanes] = &guess.out;
        ++lanes;
    }
    if (rounds < kMinBurst)
        return;
    static_assert(kGuesses == 2, "a burst runs at most three cursors");
    wxUint8* const before = span.out;
    if (lanes == 1)
        RunLanes<1>(cursors, outs, run.code, rounds);
    else if (lanes == 2)
        RunLanes<2>(cursors, outs, run.code, rounds);
    else
        RunLanes<3>(cursors, outs, run.code, rounds);
    span.left -= wxUint32(span.out - before);
}

// Decodes `span` with guesses beside it, placed before `limit`, until input,
// room or count run short, a long code word comes, or the span reaches
// `stop`.
template <class Table>
void DecodeSpan(Span& result, const RunInput<Table>& run, const wxUint8* limit, wxInt64 stop,
                ByteBuffer& buffer)
{
    // A local copy: stores through its output pointer cannot alias it, so it
    // stays in registers.
    Span span = result;
    Guess guesses[kGuesses];
    int first = 0; // the guess the span meets next
    int active = StartGuesses(guesses, span.cursor, run, limit, span.outEnd - span.out, buffer);
    while (CanRound(span, run.inLast) && BitPosition(span.cursor, run.base) < stop)
    {
        const wxInt64 next =
            first < active ? guesses[first].boundaries[guesses[first].next] : kNoStop;
        Burst(span, guesses + first, active - first, run, std::min(stop, next));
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
            active = StartGuesses(guesses, span.cursor, run, limit, span.outEnd - span.out, buffer);
        }
    }
    result = span;
}

// Rounds of the span, which has reached the helper's guess, until the two
// meet or miss; true when they met.
template <class Table> bool JoinGuess(Span& span, Guess& guess, const RunInput<Table>& run)
{
    for (;;)
    {
        const Meeting meeting = Meet(guess, BitPosition(span.cursor, run.base));
        if (meeting != NotYet)
            return meeting == InStep;
        if (!CanRound(span, run.inLast))
            return false;
        Round(span, run);
    }
}

// Points the span at the room left in `output`.
void AimAt(Span& span, BlockOutput& output)
{
    span.out = output.Position();
    span.outEnd = span.out + output.Room();
}

} // namespace

// Decodes from the block buffers while at least kInputMargin input bytes,
// kOutputMargin bytes of output room and kOutputMargin symbols remain; false
// when the input ended inside a code word or writing failed. The cursors
// live in locals: stores through the output pointer could alias members and
// would keep them out of registers.
bool GolombDecoder::DecodeRun(wxUint32& remaining)
{
    return m_wideWindow ? DecodeRunWith(m_wideTable, remaining)
                        : DecodeRunWith(m_narrowTable, remaining);
}

template <class Table> bool GolombDecoder::DecodeRunWith(const Table& table, wxUint32& remaining)
{
    const RunInput<Table> run = {CodeBook<Table>{table, m_bytes, m_divisor, m_remainderBits},
                                 m_input.Begin(), m_input.End() - kInputMargin, m_bytesPerSymbol};
    Span span = {BitCursor{run.base, m_bitBuffer, m_bitCount}, nullptr, nullptr, remaining, false};
    AimAt(span, m_output);
    bool writing = true;

    // The helper takes its share from the end of the input, into its own
    // buffer.
    const wxUint8* const helperStart = m_helperShare.HelperFrom(span.cursor.in, run.inLast);
    if (helperStart != run.inLast)
    {
        Guess guess;
        // The helper gets its own copies of everything it reads, so that
        // the main cursor's writes never share a cache line with them.
        ByteBuffer& output = m_helperOutput;
        ByteBuffer& ahead = m_helperAhead;
        m_helper.Post(
            [&guess, &output, &ahead, run, helperStart]()
            {
                if (!StartGuess(guess, helperStart, kNoStop, run, output.data(), output.size()))
                    return;
                Span own = {guess.cursor, guess.out, output.data() + output.size(),
                            std::numeric_limits<wxUint32>::max(), false};
                DecodeSpan(own, run, run.inLast, kNoStop, ahead);
                guess.cursor = own.cursor;
                guess.out = own.out;
            });
        // The main cursor decodes up to where the helper started, handing on
        // full output blocks as it goes.
        const wxInt64 stop = BitPosition(BitCursor{helperStart, 0, 0}, run.base);
        for (;;)
        {
            DecodeSpan(span, run, helperStart, stop, m_ahead);
            if (span.out <= span.outEnd - kOutputMargin || !writing)
                break;
            m_output.SetPosition(span.out);
            writing = m_output.Flush();
            AimAt(span, m_output);
        }
        m_helperShare.Balance(m_helper);
        m_helper.Wait();
        if (writing && guess.running && JoinGuess(span, guess, run))
        {
            const wxUint8* const from = guess.begin + guess.next;
            const size_t kept = std::min(size_t(guess.out - from), size_t(span.left));
            m_output.SetPosition(span.out);
            writing = m_output.Append(from, kept);
            AimAt(span, m_output);
            span.left -= wxUint32(kept);
            // Where the count ends inside the helper's output, where the
            // cursor stands no longer matters.
            span.cursor = guess.cursor;
        }
    }
    if (writing)
        DecodeSpan(span, run, run.inLast, kNoStop, m_ahead);

    const size_t symbols = remaining - span.left;
    if (symbols >= kMinSegment)
        m_bytesPerSymbol = double(span.cursor.in - run.base) / double(symbols);
    m_input.ConsumeTo(span.cursor.in);
    m_output.SetPosition(span.out);
    m_bitBuffer = span.cursor.bits;
    m_bitCount = span.cursor.count;
    remaining = span.left;
    if (!writing)
        return false;
    if (!span.longCodeWord)
        return true;
    // A code word that runs past the buffer: the careful reader takes it,
    // however many bytes it spans.
    wxUint32 index;
    if (!DecodeValue(index))
        return false;
    m_output.Put(Lookup(index));
    --remaining;
    return true;
}
