#pragma once

#include "blocks/helper_thread.h"
#include "format/library_heap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace golomb::detail
{

// The threads of one run: the calling thread and helpers, which start with
// the first work that needs them and stay for the next. Whatever a thread
// throws (a source's or a sink's exception, a failed allocation) reaches
// the caller of Run only once every thread has stopped.
class ThreadTeam
{
public:
    // The threads `requested` stands for: 1 the calling thread alone, N that
    // many up to kMostRequestedThreads, 0 one a core up to kMostThreads.
    static int Resolve(int requested);
    // At most one thread a block of an input of `length` bytes (-1 when
    // unknown) read in blocks of `blockSize`: more would find nothing to do.
    static int ForInput(int threads, int64_t length, size_t blockSize);

    // Runs work(0) on the calling thread and work(1) to work(threads - 1) on
    // helpers, and waits for them all. When one throws, `stop` is called, so
    // that the others stop waiting for work that will not come, and the
    // first exception is thrown again once all have returned.
    void Run(int threads, const std::function<void(int)>& work, const std::function<void()>& stop);

private:
    HeapVector<std::unique_ptr<HelperThread>> m_helpers;
};

// Past this, more threads only cost: every block is still read and written
// in order by one thread at a time, and a thread that waits for a free set
// sleeps and is woken once a block. On 15 cores (a virtual machine of an
// AMD EPYC, output on tmpfs) restores took the least wall time on two to
// four threads and a tenth to a half more on 15, and compressing took the
// least on four.
const int kMostThreads = 4;

// The most threads any run starts, whatever it was asked, as zstd caps its
// workers: each holds buffers of its own, and more than this could not be
// kept busy by the one thread that writes blocks in order.
const int kMostRequestedThreads = 256;

} // namespace golomb::detail
