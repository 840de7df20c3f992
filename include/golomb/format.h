#pragma once

// The compressed format, in one place: the header, the remainder width, the
// byte an index without a table entry gives, and how a run ends.
//
// A compressed file is a six-byte header, a table of 1 to 256 byte values and
// a Golomb code stream that runs to the end of the file:
//   offset 0     divisor M (0..255)
//   offset 1     table size N minus one
//   offset 2..5  symbol count C, unsigned 32-bit, least significant byte first
//   offset 6     N table bytes: the output byte for symbol index i is at 6 + i
//   offset 6+N   code words, bit 7 of each byte first, with no alignment
// A code word is a quotient q as q one-bits ended by a zero-bit, then a
// remainder r of exactly RemainderBits(M) bits, most significant first. It
// stands for the symbol index q * M + r, modulo 2^32. There is no magic
// number and no checksum: every header is valid.

#include <golomb.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace golomb
{

// How a run of either coder ended.
enum class Status
{
    Complete,    // every announced symbol was produced
    Truncated,   // the input ended before the data it announced
    ReadError,   // reading the input failed
    WriteError,  // writing the output failed
    TooLarge,    // the input holds more bytes than a header can count
    InputChanged // the input read in the encoder's second pass is not the one counted
};

// One line of English for `status`, as every program's messages put it:
// "the input file is truncated".
GOLOMB_API const char* StatusText(Status status);

// The bytes before the table.
const size_t kHeaderSize = 6;
// The most entries a table has, and so the longest header and table.
const size_t kMaxTableSize = 256;
const size_t kMaxHeaderBytes = kHeaderSize + kMaxTableSize;
const uint32_t kMaxDivisor = 255;
// The most symbols, and so input bytes, a header can count.
const uint64_t kMaxSymbols = 0xFFFFFFFFu;

// A file's header and its table.
struct Header
{
    uint8_t divisor;
    std::vector<uint8_t> table; // 1 to 256 entries: the byte for each index
    uint32_t symbolCount;
};

// Parses the header and the table at the start of `data`. On Complete,
// `headerBytes` is where the code stream starts. On Truncated, when `data`
// ends inside the header or the table, `headerBytes` is how many bytes the
// data shows it needs so far: 6, or the whole header with its table.
GOLOMB_API Status ReadHeader(const uint8_t* data, size_t size, Header& header, size_t& headerBytes);

// The header and table bytes of `header`; empty when its table does not
// hold 1 to 256 entries, which no file can describe.
GOLOMB_API std::vector<uint8_t> WriteHeader(const Header& header);

// The width of every remainder: 0 for M = 0 and M = 1, otherwise the smallest
// w with 2^w >= M.
GOLOMB_API int32_t RemainderBits(uint32_t divisor);

// The output byte of every index below 256: the table's entry, or 00 for an
// index without one. Indexes of 256 and more have no entry either: 00.
// False, with every byte 00, when the table does not hold 1 to 256 entries.
GOLOMB_API bool FlatTable(const Header& header, uint8_t (&bytes)[kMaxTableSize]);

} // namespace golomb
