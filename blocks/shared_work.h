#pragma once

#include "golomb/format.h"

#include <condition_variable>
#include <mutex>

namespace golomb::detail
{

// Work several threads share: a lock and a condition for them to wait on,
// and why the work stopped, where the first reason given wins.
class SharedWork
{
public:
    SharedWork() : m_stopped(false), m_status(golomb::Status::Complete) {}

    // Stops the work with `status`, unless it has stopped already, and wakes
    // every waiting thread. Complete stops it too: the job is done early.
    void Stop(golomb::Status status)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_stopped)
                m_status = status;
            m_stopped = true;
        }
        m_changed.notify_all();
    }

    // Starts the work again, not stopped. Only while no thread works.
    void Restart()
    {
        m_stopped = false;
        m_status = golomb::Status::Complete;
    }

    // Complete, or why the work stopped first.
    golomb::Status Status()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_status;
    }

protected:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped;

private:
    golomb::Status m_status;
};

} // namespace golomb::detail
