#pragma once

#include "encoder/bit_packer.h"
#include "encoder/byte_tally.h"
#include "encoder/code_table.h"
#include "encoder/encoding_plan.h"
#include "format/byte_buffer.h"
#include "golomb/format.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace golomb::detail
{

// Encodes input that comes in pieces of any size into output room of any
// size, down to one byte each, with memory that does not grow with the
// input. As the format needs, the input is seen twice: counted first, any
// number of pieces, then coded from its start. Code words wait in a buffer
// of its own until the caller's output has room.
//
// The calls follow one order, which the encoder holds to: Count, any number
// of times; Run until Complete; then Count again starts the next stream
// (joined streams from one encoder), with no Reset needed. Counting once a
// run has begun is refused and changes nothing. A failure (InputChanged,
// TooLarge) stays until Reset.
class IncrementalEncoder
{
public:
    IncrementalEncoder();
    // As new, for other data; the buffer stays.
    void Reset();

    enum class CountResult
    {
        Counted,
        TooLarge,  // more bytes were counted than a header can count
        OutOfOrder // a run has begun and not completed: nothing was counted
    };

    // The first pass.
    CountResult Count(const uint8_t* data, size_t size);
    enum class Result
    {
        Complete,     // every counted byte coded, and all of the file written
        NeedInput,    // the input is used up and counted bytes remain
        NeedRoom,     // the output is full
        InputChanged, // the second pass found other bytes than the first, or too few
        TooLarge      // more bytes were counted than a header can count
    };

    // The second pass: codes in[*inPos, inSize) into out[*outPos, outSize),
    // the header and table first, advancing both positions. Bytes past the
    // counted total stay in the input. With `atEnd`, no more input comes.
    Result Run(const uint8_t* in, size_t inSize, size_t& inPos, uint8_t* out, size_t outSize,
               size_t& outPos, bool atEnd);

    // The failure that stands until Reset, or null.
    const Result* Failure() const { return m_stage == Stage::Failed ? &m_failure : nullptr; }

private:
    enum class Stage
    {
        Counting,
        Coding,
        Complete,
        Failed
    };

    void Plan();
    Result Code(const uint8_t* in, size_t inSize, size_t& inPos, uint8_t* out, size_t outSize,
                size_t& outPos, bool atEnd);

    ByteCounts m_counts;
    uint64_t m_counted;
    std::unique_ptr<EncodingPlan> m_plan;
    std::unique_ptr<CodeTable> m_codes;
    ByteBuffer m_buffer; // code bytes waiting for room
    size_t m_ready;      // of them, from m_taken on
    size_t m_taken;
    BitPacker m_packer;
    ByteTally m_tally; // of the bytes coded
    uint64_t m_coded;
    bool m_finished; // the last byte is in the buffer
    Stage m_stage;
    Result m_failure; // when Failed
};

} // namespace golomb::detail
