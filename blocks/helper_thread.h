#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One background thread that runs one task at a time: the caller posts a
// task, goes on with its own work and then waits for the task to finish.
// The thread starts with the first task, so short runs never start it.
class HelperThread
{
public:
    HelperThread();
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // True when the machine has a second core to run it on.
    static bool Worthwhile();

    void Post(std::function<void()> task);
    void Wait();
    // True while the task posted last has not finished.
    bool Busy();

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_task;
    bool m_busy;
    bool m_stop;
    std::thread m_thread;
};
