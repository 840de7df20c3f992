#include "blocks/helper_thread.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

namespace golomb::detail
{

HelperThread::HelperThread()
    : m_task(nullptr), m_context(nullptr), m_index(0), m_busy(false), m_stop(false),
      m_started(false), m_thread()
{
}

HelperThread::~HelperThread()
{
    if (!m_started)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    pthread_join(m_thread, nullptr);
}

void* HelperThread::Start(void* self)
{
    HelperThread* const helper = static_cast<HelperThread*>(self);
    helper->m_placement.Release();
    helper->Loop();
    return nullptr;
}

void HelperThread::Post(Task task, void* context, int index)
{
    if (!m_started)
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
        pthread_attr_t attributes;
        const bool made = pthread_attr_init(&attributes) == 0;
        m_placement.Choose(index);
        const bool placed = made && m_placement.Apply(attributes);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        int failed =
            pthread_create(&m_thread, placed ? &attributes : nullptr, &HelperThread::Start, this);
        // The core chosen may have left the set the process may use since:
        // the thread then starts where the system puts it.
        if (failed != 0 && placed)
            failed = pthread_create(&m_thread, nullptr, &HelperThread::Start, this);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (made)
            pthread_attr_destroy(&attributes);
        if (failed != 0)
            throw std::system_error(failed, std::generic_category(), "pthread_create");
        m_started = true;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_task = task;
        m_context = context;
        m_index = index;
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
        const Task task = m_task;
        m_task = nullptr;
        lock.unlock();
        std::exception_ptr thrown;
        try
        {
            task(m_context, m_index);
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
