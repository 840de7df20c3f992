#pragma once

#include "io/codec_status.h"

#include <wx/defs.h>

#include <condition_variable>
#include <mutex>

// Lets threads that work on numbered blocks finish them in block order: a
// thread waits for its block's turn, does what must follow the blocks before
// it, and passes the turn on. State touched only in turn needs no lock of
// its own: each turn begins after the one before it has ended.
class Turns
{
public:
    Turns() : m_turn(0), m_stopped(false), m_status(CodecStatus::Complete) {}

    // Waits until every block before `block` has had its turn; false once
    // the work has stopped.
    bool WaitTurn(wxUint64 block);
    void PassTurn();
    // Stops the work with `status`, unless it has stopped already, and wakes
    // every thread waiting for its turn. Complete stops the work too: the
    // job is done.
    void Stop(CodecStatus status);
    // Complete, or why the work stopped first.
    CodecStatus Status();

private:
    std::mutex m_mutex;
    std::condition_variable m_turnChanged;
    wxUint64 m_turn; // the block whose turn comes next
    bool m_stopped;
    CodecStatus m_status;
};
