#pragma once

#include "decoder/code_word_table.h"
#include "format/byte_order.h"
#include "format/table_byte.h"

#include <cstddef>
#include <cstdint>

#include <cstring>

namespace golomb::detail
{

// A reader of the code stream over a block buffer, kept in locals by the
// fast loops. The next bit is bit 63 of `bits`; `count` (at most 63) bits
// are counted, and the bits below them are zero or the true bits that
// follow in the stream.
struct BitCursor
{
    const uint8_t* in; // the next byte not yet counted
    uint64_t bits;
    int count;
};

class OneWordTable;

// What a cursor needs to turn code words into bytes, with a table of either
// width.
template <class Table> struct CodeBook
{
    const Table& table;
    const uint8_t* bytes; // the symbol table, 256 entries, zero past its end
    uint32_t divisor;
    int width;
    // Where the stream's words are too long for `table` to take two a
    // lookup, the fast loop takes them one a lookup with this instead; the
    // checked steps keep to `table`.
    const OneWordTable* oneWord;
};

// What decoding a code word on its own needs: no lookup table.
struct WordBook
{
    const uint8_t* bytes; // the symbol table, 256 entries, zero past its end
    uint32_t divisor;
    int width;
};

// Returned by DecodeRound when the next code word has more bits than are
// counted: the careful reader must take it.
const uint32_t kLongCodeWord = ~uint32_t(0);

// Table steps per round: each takes at most the wider window's bits of the 56
// or more bits counted after a refill.
const int kStepsPerRound = 56 / WideTable::kLookupBits;

// The fast loop runs only while a round cannot overrun the input buffer
// (one 8-byte load), the output room or the announced count: a round writes
// at most kStepsPerRound * kSymbolsPerEntry bytes, and one long code word may
// follow the loop.
const size_t kInputMargin = 8;
const uint32_t kOutputMargin = kStepsPerRound * CodeWordEntry::kSymbolsPerEntry + 2;

inline int CountLeadingOnes(uint64_t bits)
{
    // At most 63: a cursor never counts more than 63 bits, so a word of all
    // ones needs no special case.
    return __builtin_clzll(~bits | 1);
}

// Tops the cursor up to 56..63 counted bits with one 8-byte load at `in`.
// The bits it places below the count are the stream's own.
inline void Refill(BitCursor& cursor)
{
    cursor.bits |= LoadBigEndian64(cursor.in) >> cursor.count;
    cursor.in += (63 - cursor.count) >> 3;
    cursor.count |= 56;
}

// The offset, in bits from `base`, of the cursor's next bit.
inline int64_t BitPosition(const BitCursor& cursor, const uint8_t* base)
{
    return int64_t(cursor.in - base) * 8 - cursor.count;
}

// A cursor at bit `position` from `base`, refilled; it loads 8 bytes at the
// position's byte.
inline BitCursor CursorAt(const uint8_t* base, int64_t position)
{
    BitCursor cursor = {base + position / 8, 0, 0};
    Refill(cursor);
    cursor.bits <<= position % 8;
    cursor.count -= int(position % 8);
    return cursor;
}

// Decodes the next code word on its own; false, having taken nothing, when
// it has more bits than are counted. `Book` is a WordBook or a CodeBook.
template <class Book> inline bool DecodeAlone(BitCursor& cursor, const Book& code, uint8_t*& out)
{
    const int ones = CountLeadingOnes(cursor.bits);
    const int length = ones + 1 + code.width;
    if (length > cursor.count)
        return false;
    // Shifting in two steps keeps a zero width from shifting by 64.
    const uint32_t remainder = uint32_t((cursor.bits << (ones + 1)) >> (63 - code.width) >> 1);
    const uint32_t index = uint32_t(ones) * code.divisor + remainder;
    *out++ = TableByte(code.bytes, index);
    cursor.bits <<= length;
    cursor.count -= length;
    return true;
}

// The most code words one refill can hold: it counts at most 63 bits, and
// a code word takes one at least.
const ptrdiff_t kWordsPerRefill = 63;

// Decodes code words one by one, without a lookup table, while a refill's
// load stays at or before `inLast` and a refill's words fit before
// `outEnd`; stops at a word longer than a refill counts, for the careful
// reader. Returns the end of the output.
inline uint8_t* DecodeWords(BitCursor& cursor, const WordBook& code, const uint8_t* inLast,
                            uint8_t* out, const uint8_t* outEnd)
{
    while (cursor.in <= inLast && outEnd - out >= kWordsPerRefill)
    {
        Refill(cursor);
        if (!DecodeAlone(cursor, code, out))
            break;
        while (DecodeAlone(cursor, code, out))
        {
        }
    }
    return out;
}

// Decodes a code word longer than the bits a refill counts, refilling as its
// quotient goes on, while `in` stays at or before `inLast`. False, having
// taken nothing, when the word runs past there: the careful reader takes it.
// The quotient wraps modulo 2^32, as the index does.
template <class Table>
inline bool DecodeLong(BitCursor& cursor, const CodeBook<Table>& code, const uint8_t* inLast,
                       uint8_t*& out)
{
    BitCursor at = cursor;
    uint32_t ones = 0;
    for (;;)
    {
        if (at.in > inLast)
            return false;
        Refill(at);
        const int leading = CountLeadingOnes(at.bits);
        if (leading < at.count)
        {
            ones += uint32_t(leading);
            at.bits <<= leading;
            at.count -= leading;
            break;
        }
        ones += uint32_t(at.count);
        at.bits = 0;
        at.count = 0;
    }
    // The zero-bit and the remainder follow within one more refill.
    if (at.in > inLast)
        return false;
    Refill(at);
    const uint32_t remainder = uint32_t((at.bits << 1) >> (63 - code.width) >> 1);
    const uint32_t index = ones * code.divisor + remainder;
    *out++ = TableByte(code.bytes, index);
    at.bits = at.bits << 1 << code.width;
    at.count -= 1 + code.width;
    cursor = at;
    return true;
}

// Decodes one round after a refill and returns the symbols written to `out`
// (which needs kStepsPerRound * kSymbolsPerEntry writable bytes), or
// kLongCodeWord, having taken nothing, when the next code word is too long.
template <class Table>
inline uint32_t DecodeRound(BitCursor& cursor, const CodeBook<Table>& code, uint8_t*& out)
{
    Refill(cursor);
    if (code.table.Lookup(cursor.bits).symbols == 0)
        return DecodeAlone(cursor, code, out) ? 1 : kLongCodeWord;
    // An entry without symbols takes no bits, so the steps after one repeat
    // it harmlessly; the next round decodes that code word alone.
    uint32_t symbols = 0;
    for (int step = 0; step < kStepsPerRound; ++step)
    {
        const CodeWordEntry& entry = code.table.Lookup(cursor.bits);
        std::memcpy(out, entry.bytes, CodeWordEntry::kSymbolsPerEntry);
        out += entry.symbols;
        symbols += entry.symbols;
        cursor.bits <<= entry.bits;
        cursor.count -= entry.bits;
    }
    return symbols;
}

} // namespace golomb::detail
