#include "format/populate_pages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace golomb::detail
{

namespace
{
// Smaller regions come from the heap, where a run that codes many files
// gets back pages it has already touched: asking again would cost a system
// call a buffer for nothing. glibc's first mapping threshold.
const size_t kPopulateMinimum = 128 << 10;
} // namespace

void PopulatePages(void* data, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (bytes < kPopulateMinimum)
        return;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(data) + bytes) & ~(page - 1);
    if (from < to)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace golomb::detail
