#pragma once

#include <cstddef>
#include <cstdint>

// Both coders read and work on blocks of at most a megabyte: large enough
// that the per-block work (a lock, a join, a system call) vanishes, small
// enough that a block and its output stay in the second-level cache.
const size_t kMaxBlockSize = 1024 * 1024;
// A source of known length gets buffers no larger than it needs, down to
// this, so that a short input costs neither the time nor the memory of
// megabyte buffers.
const size_t kMinBufferedBlock = 4096;

// The block size for a source of `length` bytes, -1 when unknown. One byte
// more than the length, so that reading the whole source leaves its block
// short: a short block is the last, and a second thread never starts.
inline size_t BlockSizeFor(int64_t length)
{
    if (length < 0 || uint64_t(length) >= kMaxBlockSize)
        return kMaxBlockSize;
    return size_t(length) < kMinBufferedBlock ? kMinBufferedBlock : size_t(length) + 1;
}
