#pragma once

#include "decoder/bit_cursor.h"
#include "decoder/span_scratch.h"
#include "format/library_heap.h"
#include "format/parsed_header.h"
#include "golomb/format.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace golomb::detail
{

// Decodes joined streams from input that comes in pieces of any size, down
// to one byte, into output room of any size, down to one byte, with memory
// that does not grow with the input. It keeps across calls only the header
// bytes gathered so far, the code word under way (its ones, whether its
// zero-bit was read) and the bits left of one byte: whole bytes it read
// ahead within a call are handed back before it returns, so that the
// caller's input position always stands just past what was used, and
// exactly past a stream when it ends.
//
// A call with much input and room decodes it with the block decoder's fast
// loop (a lookup table, guesses and vector lanes), whose table and scratch
// are made at the first such call and kept: small pieces never pay for
// them, and large ones decode as fast as a whole buffer does.
class IncrementalDecoder
{
public:
    IncrementalDecoder();

    // As new, keeping the fast loop's memory.
    void Reset();
    // The bytes the fast loop's memory takes.
    size_t MemoryBytes() const;

    // How a call ended.
    enum class Result
    {
        StreamEnd, // the last symbol of a stream was written; the next call starts another
        NeedInput, // the input is used up and the stream goes on
        NeedRoom,  // the output is full
        Truncated  // `atEnd`, and the stream ended before its data did
    };

    // Decodes from in[*inPos, inSize) into out[*outPos, outSize), advancing
    // both positions. With `atEnd`, the input has no more to come.
    Result Run(const uint8_t* in, size_t inSize, size_t& inPos, uint8_t* out, size_t outSize,
               size_t& outPos, bool atEnd);

    // The header of the stream under way or just ended, once its code words
    // have begun; null before, and while the next stream's header is read.
    const ParsedHeader* GetHeader() const { return m_headerKnown ? &m_header : nullptr; }

private:
    // Gathers header bytes; true once the header and table are complete.
    bool GatherHeader(const uint8_t* in, size_t inSize, size_t& inPos);
    void StartStream();
    // Decodes whole code words a refill at a time while the input has 8
    // bytes ahead and room and count allow; at a code word's start only.
    void DecodeWhole(const uint8_t* in, size_t inSize, size_t& inPos, uint8_t* out, size_t outSize,
                     size_t& outPos);
    // The fast loop from `cursor`, whose position from `in` is not
    // negative, into out[0, room); returns the output's end.
    uint8_t* DecodeFast(BitCursor& cursor, const uint8_t* in, const uint8_t* inLast, uint8_t* out,
                        size_t room);

    // The fast loop's lookup table and scratch.
    struct Fast : HeapObject
    {
        explicit Fast(size_t room) : scratch(room) {}
        NarrowTable table;
        SpanScratch scratch;
    };

    uint8_t m_gathered[golomb::kMaxHeaderBytes];
    size_t m_gatheredSize;
    bool m_inCodes; // the header is read and code words follow
    bool m_headerKnown;
    ParsedHeader m_header;
    uint8_t m_bytes[golomb::kMaxTableSize];
    uint32_t m_divisor;
    int m_width;
    uint32_t m_remaining; // symbols still to decode in this stream
    // The code word under way: its ones so far (modulo 2^32, as the index),
    // and whether its zero-bit has been read.
    uint32_t m_ones;
    bool m_zeroRead;
    // The bits of the last byte read not yet used, at the top; fewer than 8
    // between calls.
    uint64_t m_bits;
    int m_bitCount;

    std::unique_ptr<Fast> m_fast;
    bool m_tableBuilt; // for the stream under way
    // Input bytes a symbol, as the fast loop last measured it: where its
    // guesses go.
    double m_bytesPerSymbol;
};

} // namespace golomb::detail
