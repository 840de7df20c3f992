#pragma once

#include <cstddef>

// The one read loop and the one write loop over a descriptor, again after
// EINTR, that every program's file handling goes through.

// Reads once, again after EINTR; returns how many bytes came (0 at the end
// or on a failure, with `error` set to its errno).
size_t ReadSome(int fd, void* into, size_t size, int& error);

// Reads until `size` bytes came, the input ended or a read failed; returns
// how many came, with `error` set to the errno of a failure (else left).
size_t ReadAll(int fd, void* into, size_t size, int& error);

// Writes all `size` bytes; false with errno set when they could not all be
// written (ENOSPC for a write that took none).
bool WriteAll(int fd, const void* data, size_t size);
