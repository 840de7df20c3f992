#pragma once

#include "blocks/shared_work.h"
#include "format/library_heap.h"

#include <cstddef>
#include <cstdint>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace golomb::detail
{

// The buffer sets the threads of a run share for numbered blocks, and the order in
// which the blocks are finished: their `turn`s, counted from 0. A thread
// whose block's turn has not come parks it and takes another set, so that
// the faster thread never idles while a set is free; whoever finishes a
// block then finishes the parked block whose turn it brings. State touched
// only in turn needs no lock of its own: each turn begins after the one
// before it has ended.
template <class Set> class BlockPool : public SharedWork
{
public:
    // `sets` sets, each made for blocks of `blockSize` bytes.
    BlockPool(int sets, size_t blockSize) : m_blockSize(blockSize), m_turn(0) { Grow(sets); }

    // Frees every set for new work on blocks of `blockSize` bytes, keeping
    // the sets made when they are made for that size. Only while no thread
    // works.
    void Restart(size_t blockSize)
    {
        if (blockSize != m_blockSize)
        {
            m_sets.clear();
            m_blockSize = blockSize;
        }
        // The first block's set, as the constructor makes it.
        Grow(1);
        m_free.clear();
        for (const std::unique_ptr<Set>& set : m_sets)
            m_free.push_back(set.get());
        m_parked.clear();
        m_turn = 0;
        SharedWork::Restart();
    }

    // Makes sets up to `sets` in all: one more than the threads that use the
    // pool, so that a thread whose block waits for its turn has another to
    // work on. Only while no thread works.
    void Grow(int sets)
    {
        // Every set may be free or parked at once: with room for all, the
        // lists never allocate while threads work, nor when a pool is used
        // again.
        m_free.reserve(size_t(sets));
        m_parked.reserve(size_t(sets));
        while (int(m_sets.size()) < sets)
        {
            m_sets.push_back(std::unique_ptr<Set>(new Set(m_blockSize)));
            m_free.push_back(m_sets.back().get());
        }
    }

    // Calls `visit` on every set, free or not. Only while no thread works.
    template <class Visit> void ForEach(Visit visit)
    {
        for (const std::unique_ptr<Set>& set : m_sets)
            visit(*set);
    }

    // A free set, waiting until one is; nullptr once the work has stopped.
    Set* Take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_free.empty() || m_stopped; });
        if (m_stopped)
            return nullptr;
        Set* const set = m_free.back();
        m_free.pop_back();
        return set;
    }

    void Release(Set* set)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(set);
        }
        WakeOneTaker();
    }

    // Hands in a block and finishes it with `finish` if its turn has come,
    // else parks it; then finishes every parked block whose turn the last
    // finished one brings. False once `finish` has failed: the turn then
    // passes no further.
    template <class Finish> bool Hand(Set* set, Finish finish)
    {
        for (Set* due = Commit(set); due; due = PassTurn(due))
        {
            if (!finish(*due))
                return false;
        }
        return true;
    }

private:
    // Returns the block when its turn has come, or parks it and returns
    // nullptr.
    Set* Commit(Set* set)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (set->turn == m_turn)
            return set;
        m_parked.push_back(set);
        return nullptr;
    }

    // Frees a finished set and passes the turn on; returns the parked block
    // whose turn has come, or nullptr.
    Set* PassTurn(Set* finished)
    {
        Set* next = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(finished);
            ++m_turn;
            const auto parked = std::find_if(m_parked.begin(), m_parked.end(),
                                             [this](Set* set) { return set->turn == m_turn; });
            if (parked != m_parked.end())
            {
                next = *parked;
                m_parked.erase(parked);
            }
        }
        WakeOneTaker();
        return next;
    }

    // Only Take waits on the condition, for a free set, and each release
    // frees one: waking every waiter made all but one sleep again, and the
    // thread that passes the turn, the one the others wait for, paid for
    // each wakeup. With 15 threads that took a restore from 26 ms on two
    // threads to 72 ms. Stop still wakes them all.
    void WakeOneTaker() { m_changed.notify_one(); }

    size_t m_blockSize;
    HeapVector<std::unique_ptr<Set>> m_sets;
    HeapVector<Set*> m_free;
    HeapVector<Set*> m_parked;
    uint64_t m_turn; // the block to be finished next
};

} // namespace golomb::detail
