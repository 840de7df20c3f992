// The fast loop of the decoder. A code stream is one chain of dependent
// steps: where a code word starts depends on every word before it, so one
// cursor leaves most of the processor idle. Further cursors, the guesses,
// start at places further on in the buffer and decode in the same loop, at
// first on wrong code word boundaries. Unary-terminated codes fall back into
// step within a few words: once the main cursor stands exactly on a
// boundary a guess decoded from, both read the same words from there on, and
// the guess's output from that word is kept. Until then a guess is only a
// guess and never reaches the output.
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
bool StartGuess(Guess& guess, const wxUint8* start, wxInt64 stop, const CodeBook& code,
                const wxUint8* base, const wxUint8* inLast, wxUint8* buffer, size_t room)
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
        if (guess.cursor.in > inLast)
            return false;
        guess.boundaries[i] = BitPosition(guess.cursor, base);
        Refill(guess.cursor);
        if (!DecodeAlone(guess.cursor, code, guess.out))
            return false;
    }
    guess.running = true;
    return true;
}

// Spreads up to kGuesses guesses evenly over the buffer after `main`, each
// no further than the output room can take: every cursor's output must fit
// its share of `room`, and a code word takes at least 1 + width bits.
// Returns how many started, in stream order.
int StartGuesses(Guess* guesses, const BitCursor& main, const CodeBook& code, const wxUint8* base,
                 const wxUint8* inLast, size_t room, std::vector<wxUint8>& buffer)
{
    if (main.in > inLast)
        return 0;
    const size_t share = std::min(room, buffer.size()) / (kGuesses + 1);
    const size_t segment =
        std::min(size_t(inLast - main.in) / (kGuesses + 1), share * size_t(1 + code.width) / 8);
    if (segment < kMinSegment)
        return 0;
    int started = 0;
    for (int i = 0; i < kGuesses; ++i)
    {
        const wxUint8* const start = main.in + (i + 1) * segment;
        const wxInt64 stop = i + 1 < kGuesses ? BitPosition(BitCursor{start + segment, 0, 0}, base)
                                              : std::numeric_limits<wxInt64>::max();
        if (!StartGuess(guesses[started], start, stop, code, base, inLast,
                        buffer.data() + i * share, share))
            break;
        ++started;
    }
    return started;
}

// One round of a guess, while it has input and room and has not reached
// where the next guess starts.
void AdvanceGuess(Guess& guess, const CodeBook& code, const wxUint8* base, const wxUint8* inLast)
{
    if (!guess.running)
        return;
    if (guess.cursor.in > inLast || guess.out > guess.last ||
        BitPosition(guess.cursor, base) >= guess.stop ||
        DecodeRound(guess.cursor, code, guess.out) == kLongCodeWord)
        guess.running = false;
}
} // namespace

// Decodes from the block buffers while at least kInputMargin input bytes,
// kOutputMargin bytes of output room and kOutputMargin symbols remain; false
// when the input ended inside a code word. The cursors live in locals:
// stores through the output pointer could alias members and would keep
// them out of registers.
bool GolombDecoder::DecodeRun(wxUint32& remaining)
{
    const CodeBook code = {m_codeWords, m_bytes, m_divisor, m_remainderBits};
    const wxUint8* const base = m_input.Begin();
    const wxUint8* const inLast = m_input.End() - kInputMargin;
    wxUint8* out = m_output.Position();
    wxUint8* const outEnd = out + m_output.Room();
    BitCursor main = {base, m_bitBuffer, m_bitCount};
    wxUint32 left = remaining;
    bool longCodeWord = false;

    Guess guesses[kGuesses];
    int first = 0; // the guess the main cursor meets next
    int active = StartGuesses(guesses, main, code, base, inLast, outEnd - out, m_ahead);
    while (main.in <= inLast && out <= outEnd - kOutputMargin && left >= kOutputMargin)
    {
        const wxUint32 symbols = DecodeRound(main, code, out);
        if (symbols == kLongCodeWord)
        {
            longCodeWord = true;
            break;
        }
        left -= symbols;
        if (first == active)
            continue;
        for (int i = first; i < active; ++i)
            AdvanceGuess(guesses[i], code, base, inLast);

        Guess& guess = guesses[first];
        const wxInt64 position = BitPosition(main, base);
        while (guess.next < kBoundaries && guess.boundaries[guess.next] < position)
            ++guess.next;
        if (guess.next < kBoundaries && guess.boundaries[guess.next] != position)
            continue; // not there yet, or not yet in step
        if (guess.next < kBoundaries)
        {
            const wxUint8* const from = guess.begin + guess.next;
            const wxUint8* const end = guess.out;
            const size_t kept = size_t(end - from);
            if (kept >= left)
            {
                // The count ends inside the guess's output.
                out = std::copy(from, from + left, out);
                left = 0;
                break;
            }
            if (kept <= size_t(outEnd - out))
            {
                out = std::copy(from, end, out);
                left -= wxUint32(kept);
                main = guess.cursor;
            }
        }
        // Taken over, or passed without meeting it: on to the next guess,
        // or a fresh set once none is left.
        if (++first == active)
        {
            first = 0;
            active = StartGuesses(guesses, main, code, base, inLast, outEnd - out, m_ahead);
        }
    }

    m_input.ConsumeTo(main.in);
    m_output.SetPosition(out);
    m_bitBuffer = main.bits;
    m_bitCount = main.count;
    remaining = left;
    if (!longCodeWord)
        return true;
    // A quotient too long for the counted bits: the careful reader takes it,
    // however many bytes it spans.
    wxUint32 index;
    if (!DecodeValue(index))
        return false;
    m_output.Put(Lookup(index));
    --remaining;
    return true;
}
