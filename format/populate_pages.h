#pragma once

#include <cstddef>

namespace golomb::detail
{

// Maps the whole pages inside `bytes` at `data` in one system call, ahead of
// writing them. On a virtual machine a page's first touch costs a fault of
// about 10 us, and populating it about half that. Pages that straddle the
// ends are left alone: they may belong to other allocations or lie outside
// the heap. Only a hint: a kernel without the call leaves the pages to fault,
// and regions under 128 KiB are left to fault too.
void PopulatePages(void* data, size_t bytes);

} // namespace golomb::detail
