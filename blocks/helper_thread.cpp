#include "blocks/helper_thread.h"

#include <pthread.h>
#include <signal.h>

namespace golomb::detail
{

HelperThread::HelperThread() : m_busy(false), m_stop(false) {}

HelperThread::~HelperThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void HelperThread::Post(std::function<void()> task)
{
    if (!m_thread.joinable())
    {
        // The thread starts with every signal sent to the process blocked,
        // so that a program's handlers run on its own threads and a signal
        // it holds back while it names a file cannot slip in here instead.
        // The signals a thread causes itself stay open: a write to a closed
        // pipe must end the program as it would from any other thread.
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        for (int caused : {SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
            sigdelset(&all, caused);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        try
        {
            m_thread = std::thread(&HelperThread::Loop, this);
        }
        catch (...)
        {
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            throw;
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_task = std::move(task);
        m_busy = true;
    }
    m_changed.notify_all();
}

std::exception_ptr HelperThread::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
    std::exception_ptr thrown = m_thrown;
    m_thrown = nullptr;
    return thrown;
}

void HelperThread::Loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        m_changed.wait(lock, [this] { return m_stop || m_task; });
        if (m_stop)
            return;
        std::function<void()> task = std::move(m_task);
        m_task = nullptr;
        lock.unlock();
        std::exception_ptr thrown;
        try
        {
            task();
        }
        catch (...)
        {
            thrown = std::current_exception();
        }
        lock.lock();
        m_thrown = thrown;
        m_busy = false;
        m_changed.notify_all();
    }
}

} // namespace golomb::detail
