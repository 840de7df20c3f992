#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace golomb::detail
{

// One background thread that runs one task at a time: the caller posts a
// task, goes on with its own work and then waits for the task to finish.
// The thread starts with the first task, so short runs never start it. An
// exception that a task throws ends the task, not the process: Wait hands
// it to the caller.
class HelperThread
{
public:
    HelperThread();
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    void Post(std::function<void()> task);
    // Waits for the task posted last; what it threw, or null.
    std::exception_ptr Wait();

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_task;
    std::exception_ptr m_thrown;
    bool m_busy;
    bool m_stop;
    std::thread m_thread;
};

} // namespace golomb::detail
