#pragma once

// The fast loop of the decoder, over one buffer. A code stream is one chain
// of dependent steps: where a code word starts depends on every word before
// it, so one cursor leaves most of the processor idle. Further cursors, the
// guesses, start at places further on and decode in the same loop, at first
// on wrong code word boundaries. Unary-terminated codes fall back into step
// within a few words: once an exact cursor stands on a boundary a guess
// decoded from, both read the same words from there on, and the guess's
// output from that word is kept. Until then a guess is only a guess and
// never reaches the output.
#include "decoder/bit_cursor.h"
#include "decoder/span_scratch.h"

#include <cstdint>

#include <cstddef>
#include <limits>

namespace golomb::detail
{

// Boundaries recorded at the start of a guess, at most: an exact cursor must
// land on one of them.
const int kBoundaries = 128;

const int64_t kNoStop = std::numeric_limits<int64_t>::max();

// The output room a thread gives the guesses it decodes a stretch with:
// for the block decoder, a block is read only as large as its guess's
// output will likely fit, so that almost every block is decoded before its
// turn.
const size_t kGuessRoom = 5 * 32 * 1024;

// Symbols a stretch must decode before its input a symbol says anything.
const size_t kMinMeasuredSymbols = 4096;

// Input bytes a symbol before any stretch has measured them: the shortest
// code words, a zero-bit and the remainder.
inline double ShortestBytesPerSymbol(int width)
{
    return (1 + width) / 8.0;
}

// The input a symbol takes, from a stretch of `bytes` that gave `symbols`;
// `before` where the stretch is too short to tell.
inline double MeasuredBytesPerSymbol(double bytes, size_t symbols, double before)
{
    return symbols >= kMinMeasuredSymbols ? bytes / double(symbols) : before;
}

// What every cursor over one buffer shares.
template <class Table> struct SpanInput
{
    CodeBook<Table> code;
    const uint8_t* base;   // bit positions count from here
    const uint8_t* inLast; // a cursor may refill while it stands at or before here
    // Input bytes per symbol so far, to place guesses where their output
    // will fit their room.
    double bytesPerSymbol;
    bool inLanes; // decode in vector lanes where they pay
};

struct Guess
{
    BitCursor cursor;
    int64_t boundaries[kBoundaries]; // where its first code words start
    int recorded;                    // how many of them
    int next;                        // the first boundary the exact cursor has not passed
    int64_t stop;                    // it stops on reaching the next guess's start
    uint8_t* begin;                  // its output, one byte per code word
    uint8_t* out;
    uint8_t* last; // it stops once its output passes here
    bool running;
};

// A stretch of the stream decoded for real.
struct Span
{
    BitCursor cursor;
    uint8_t* out;
    uint8_t* outEnd;
    uint32_t left;     // symbols it may still write
    bool longCodeWord; // it stopped before a code word that runs past the buffer
};

enum Meeting
{
    NotYet, // the exact cursor has not reached the guess's boundaries
    InStep, // it stands on one of them
    Missed  // it passed them all without standing on one
};

// Where an exact cursor at `position` stands against the guess's recorded
// boundaries; moves the guess's `next` past those behind it.
inline Meeting Meet(Guess& guess, int64_t position)
{
    while (guess.next < guess.recorded && guess.boundaries[guess.next] < position)
        ++guess.next;
    if (guess.next == guess.recorded)
        return Missed;
    return guess.boundaries[guess.next] == position ? InStep : NotYet;
}

// Decodes `span` exactly, with guesses beside it whose output goes to
// `scratch`, until input, room or count run short or a code word runs past
// `inLast`.
template <class Table>
void DecodeSpan(Span& span, const SpanInput<Table>& run, SpanScratch& scratch);

// Decodes from `start` as a guess into `room` bytes at `output` for as long
// as the input and the room last; false when it could not record its first
// boundaries, and is of no use.
template <class Table>
bool DecodeGuess(Guess& guess, const uint8_t* start, const SpanInput<Table>& run, uint8_t* output,
                 size_t room, SpanScratch& scratch);

} // namespace golomb::detail
