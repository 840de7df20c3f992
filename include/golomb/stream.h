#pragma once

// The byte source and sink the coders read and write through. A program
// adapts its own files or streams to them; the coders know nothing else.

#include <golomb.h>

#include <cstddef>
#include <cstdint>

namespace golomb
{

class GOLOMB_API Source
{
public:
    virtual ~Source() = default;

    // Reads up to `size` bytes into `into` and returns how many arrived:
    // fewer than `size` only at the end of the input or when reading failed.
    // May be called from any thread, one call at a time.
    virtual size_t Read(uint8_t* into, size_t size) = 0;
    // True once a read failed, so that a failure never passes for the end.
    virtual bool Failed() const = 0;
    // Goes back to the start, for the encoder's second pass; false where
    // the input cannot be read again.
    virtual bool Rewind() { return false; }
    // The input's length where it is known in advance, else -1. Used for
    // progress, and to refuse an input too large to encode before reading it.
    virtual int64_t Length() const { return -1; }
};

class GOLOMB_API Sink
{
public:
    virtual ~Sink() = default;

    // Writes all `size` bytes; false when they could not all be written.
    // Called from any thread, one call at a time and in output order.
    virtual bool Write(const uint8_t* data, size_t size) = 0;
};

} // namespace golomb
