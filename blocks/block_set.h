#pragma once

#include "blocks/block_size.h"
#include "decoder/decode_span.h"
#include "format/byte_buffer.h"

#include <cstddef>
#include <cstdint>

#include <cstring>

namespace golomb::detail
{

// One block of input with its guess's output, kept until the block's turn.
struct BlockSet : HeapObject
{
    // In front of the block, room for the end of the block before it; after
    // it, slack for 8-byte loads at its end. A block read in place has as
    // much of the input around it.
    static const size_t kCarryRoom = 16;
    static const size_t kSlack = 8;
    static_assert(kSlack <= kCarryRoom, "the margin read in place covers both");
    // Code words the join decodes on its own before it gives up on meeting
    // the guess: they go in front of the guess's output, which starts this
    // far into the output buffer.
    static const size_t kBridgeRoom = 4096;

    explicit BlockSet(size_t blockSize)
        : input(kCarryRoom + blockSize + kSlack), output(kBridgeRoom + GuessRoom(blockSize)),
          turn(0), offset(0), length(0), bytes(nullptr), start(nullptr), end(nullptr), guess(),
          guessed(false)
    {
    }

    // A code word takes a bit at least, so a block of `blockSize` bytes
    // guesses no more than 8 symbols a byte.
    static size_t GuessRoom(size_t blockSize)
    {
        return blockSize < kGuessRoom / 8 ? 8 * blockSize : kGuessRoom;
    }
    // Where a block read into the set goes.
    uint8_t* Block() { return input.data() + kCarryRoom; }
    // Whether the block lies in the caller's input instead: it is then
    // never written, its carry and slack being the input's own bytes.
    bool InPlace() { return bytes != Block(); }
    // Where bit positions in the block count from: kCarryRoom bytes before it.
    const uint8_t* Base() const { return bytes - kCarryRoom; }
    // Zeroes the slack after a block read into the set, which 8-byte loads
    // at its end read; a block in place has the input's own bytes there.
    void ClearSlack()
    {
        if (!InPlace())
            std::memset(Block() + length, 0, kSlack);
    }

    ByteBuffer input;
    ByteBuffer output;
    uint64_t turn;        // blocks of the code stream before it
    uint64_t offset;      // of the block in the stream
    size_t length;        // bytes of the block
    const uint8_t* bytes; // the block: at Block(), or in place
    const uint8_t* start; // the code stream in it
    const uint8_t* end;
    Guess guess;
    bool guessed; // `guess` decoded from `start` and is of use
};

} // namespace golomb::detail
