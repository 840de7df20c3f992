#pragma once

#include <cstddef>
#include <cstdint>

namespace golomb::detail
{

// Both coders read and work on blocks of at most 128 KiB: large enough that
// the per-block work (a lock, a join, a system call) stays small, small
// enough that a block, its output and the wide lookup table stay together
// in a 512 KiB second-level cache. Every buffer page is also mapped on first
// use, at 5 to 10 us each on a virtual machine: megabyte blocks need about
// 1,800 of them, a quarter of a 64 MiB decode. Tuned on the bench sets:
// 64 KiB blocks lose on the per-block work, 256 KiB on the faults.
const size_t kMaxBlockSize = 128 * 1024;
// A source of known length gets buffers no larger than it needs, down to
// this, so that a short input costs neither the time nor the memory of
// full-size buffers.
const size_t kMinBufferedBlock = 4096;

// The block size for a source of `length` bytes, -1 when unknown. More than
// the length, so that reading the whole source leaves its block short: a
// short block is the last, and a second thread never starts. A power of
// two, so that a coder used again for inputs of similar sizes keeps its
// buffers.
inline size_t BlockSizeFor(int64_t length)
{
    if (length < 0 || uint64_t(length) >= kMaxBlockSize)
        return kMaxBlockSize;
    size_t size = kMinBufferedBlock;
    while (size <= size_t(length))
        size *= 2;
    return size;
}

} // namespace golomb::detail
