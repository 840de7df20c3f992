#pragma once

#include "io/codec_status.h"

#include <wx/defs.h>

// A compressed file is a six-byte header, a table of 1 to 256 byte values and
// a Golomb code stream that runs to the end of the file:
//   offset 0     divisor M (0..255)
//   offset 1     table size N minus one
//   offset 2..5  symbol count C, unsigned 32-bit, least significant byte first
//   offset 6     N table bytes: the output byte for symbol index i is at 6 + i
//   offset 6+N   code words, bit 7 of each byte first, with no alignment
// A code word is a quotient q as q one-bits ended by a zero-bit, then a
// remainder r of exactly RemainderBits(M) bits, most significant first. It
// stands for the symbol index q * M + r, modulo 2^32.
enum
{
    HEADER_SIZE = 6,
    MAX_TABLE_SIZE = 256,
    MAX_DIVISOR = 255
};

// The width of every remainder: 0 for M = 0 and M = 1, otherwise the smallest
// w with 2^w >= M.
wxInt32 RemainderBits(wxUint32 divisor);
