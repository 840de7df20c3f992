#pragma once

#include "blocks/thread_placement.h"
#include "format/library_heap.h"

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace golomb::detail
{

// One background thread that runs one task at a time: the caller posts a
// task, goes on with its own work and then waits for the task to finish.
// The thread starts with the first task, so short runs never start it. An
// exception that a task throws ends the task, not the process: Wait hands
// it to the caller. A task is a function and its arguments, and the thread
// is a POSIX one: neither takes memory from the heap but its own.
class HelperThread : public HeapObject
{
public:
    HelperThread();
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    typedef void (*Task)(void* context, int index);
    void Post(Task task, void* context, int index);
    // Waits for the task posted last; what it threw, or null.
    std::exception_ptr Wait();

private:
    static void* Start(void* self);
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Task m_task; // null when none is waiting
    void* m_context;
    int m_index;
    std::exception_ptr m_thrown;
    bool m_busy;
    bool m_stop;
    bool m_started;
    ThreadPlacement m_placement;
    pthread_t m_thread;
};

} // namespace golomb::detail
