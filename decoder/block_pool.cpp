/*
 * Recycles a fixed number of block sets and hands them on in turn order. A taken set goes to
 * Commit, which returns it if its turn has come and parks it otherwise; PassTurn then frees the
 * joined set and returns the next.
 */
#include "decoder/block_pool.h"

#include <algorithm>

BlockPool::BlockPool(int sets) : m_turn(0)
{
    for (int i = 0; i < sets; ++i)
    {
        m_sets.push_back(std::unique_ptr<BlockSet>(new BlockSet()));
        m_free.push_back(m_sets.back().get());
    }
}

BlockSet* BlockPool::Take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_free.empty() || m_stopped; });
    // Stopping wins even over a free set, so null never means a shortage.
    if (m_stopped)
        return nullptr;
    BlockSet* const set = m_free.back();
    m_free.pop_back();
    return set;
}

void BlockPool::Release(BlockSet* set)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(set);
    }
    m_changed.notify_all();
}

BlockSet* BlockPool::Commit(BlockSet* set)
{
    // One lock covers comparing and parking, so PassTurn cannot advance the turn in between and
    // miss this set.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (set->turn == m_turn)
        return set;
    m_parked.push_back(set);
    return nullptr;
}

BlockSet* BlockPool::PassTurn(BlockSet* joined)
{
    BlockSet* next = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(joined);
        ++m_turn;
        const auto parked = std::find_if(m_parked.begin(), m_parked.end(),
                                         [this](BlockSet* set) { return set->turn == m_turn; });
        if (parked != m_parked.end())
        {
            // A set parked with turn 3 while m_turn was 2 matches after the increment; it leaves
            // the list, so the caller must join it.
            next = *parked;
            m_parked.erase(parked);
        }
    }
    m_changed.notify_all();
    return next;
}
