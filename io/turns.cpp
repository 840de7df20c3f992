#include "io/turns.h"

bool Turns::WaitTurn(wxUint64 block)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_turnChanged.wait(lock, [this, block] { return m_turn == block || m_stopped; });
    return !m_stopped;
}

void Turns::PassTurn()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_turn;
    }
    m_turnChanged.notify_all();
}

void Turns::Stop(CodecStatus status)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stopped)
            m_status = status;
        m_stopped = true;
    }
    m_turnChanged.notify_all();
}

CodecStatus Turns::Status()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}
