/*
 * Parks threads on a shared counter until their block number comes up or the work is stopped.
 */
#include "io/turns.h"

bool Turns::WaitTurn(wxUint64 block)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this, block] { return m_turn == block || m_stopped; });
    return !m_stopped;
}

void Turns::PassTurn()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_turn;
    }
    // Wakes all waiters, as a single wake-up could reach a thread whose block is not next.
    m_changed.notify_all();
}
