#pragma once

#include "golomb/stream.h"

#include <cstddef>
#include <cstdint>

#include <mutex>

namespace golomb::detail
{

class MemorySource;

// Hands the blocks of a stream out to several threads, each reading into its
// own buffer: every thread then reads and works on cache it owns, and no
// thread waits for another except while one reads. Input already in
// memory is not copied: a block is read where it lies. Blocks are numbered in
// stream order, for work that must put its results back in that order.
class SharedBlocks
{
public:
    // Reads no more than `limit` bytes in all.
    SharedBlocks(golomb::Source* source, uint64_t limit);

    // Reads the next block, up to `size` bytes, and gives its number: into
    // `into`, or, from a MemorySource, where it lies wherever `margin`
    // bytes of the input lie before it and after it (0 for a reader that
    // looks no further than the block). Returns where the block is, with
    // `got` bytes; 0 of them once the stream has ended or failed, or the
    // limit is reached. Where `offset` is given, it receives the block's
    // offset in the stream.
    const uint8_t* Next(uint8_t* into, size_t size, size_t margin, size_t& got, uint64_t& number,
                        uint64_t* offset = nullptr);

    // Where the next block of up to `size` bytes lies, with `count` bytes,
    // when it will be read in place; null otherwise. Nothing is read: a
    // thread that reads it next can bring it to cache beforehand.
    const uint8_t* Upcoming(size_t size, size_t& count);

    // Starts over on `source`, nothing read from it yet.
    void Restart(golomb::Source* source);

    // Bytes read so far.
    uint64_t Total();
    bool Failed();

private:
    golomb::Source* m_source;
    MemorySource* m_memory; // m_source, where it is one
    std::mutex m_mutex;
    const uint64_t m_limit;
    uint64_t m_total;
    uint64_t m_blocks; // blocks handed out
    bool m_ended;
    bool m_failed;
};

} // namespace golomb::detail
