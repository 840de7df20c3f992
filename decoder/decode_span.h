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
#include "io/byte_buffer.h"

#include <wx/defs.h>

#include <cstddef>
#include <limits>

// Boundaries recorded at the start of a guess: an exact cursor must land on
// one of them.
const int kBoundaries = 128;

const wxInt64 kNoStop = std::numeric_limits<wxInt64>::max();

// What every cursor over one buffer shares.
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
    int next;                        // the first boundary the exact cursor has not passed
    wxInt64 stop;                    // it stops on reaching the next guess's start
    wxUint8* begin;                  // its output, one byte per code word
    wxUint8* out;
    wxUint8* last; // it stops once its output passes here
    bool running;
};

// A stretch of the stream decoded for real.
struct Span
{
    BitCursor cursor;
    wxUint8* out;
    wxUint8* outEnd;
    wxUint32 left;     // symbols it may still write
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
inline Meeting Meet(Guess& guess, wxInt64 position)
{
    while (guess.next < kBoundaries && guess.boundaries[guess.next] < position)
        ++guess.next;
    if (guess.next == kBoundaries)
        return Missed;
    return guess.boundaries[guess.next] == position ? InStep : NotYet;
}

// Decodes `span` exactly, with guesses beside it whose output goes to
// `buffer`, until input, room or count run short or a code word runs past
// `inLast`.
template <class Table> void DecodeSpan(Span& span, const RunInput<Table>& run, ByteBuffer& buffer);

// Decodes from `start` as a guess into `room` bytes at `output` for as long
// as the input and the room last; false when it could not record its first
// boundaries, and is of no use.
template <class Table>
bool DecodeGuess(Guess& guess, const wxUint8* start, const RunInput<Table>& run, wxUint8* output,
                 size_t room, ByteBuffer& buffer);
