#pragma once

#include "io/shared_work.h"

#include <wx/defs.h>

// Lets threads that work on numbered blocks finish them in block order: a
// thread waits for its block's turn, does what must follow the blocks before
// it, and passes the turn on. State touched only in turn needs no lock of
// its own: each turn begins after the one before it has ended.
class Turns : public SharedWork
{
public:
    Turns() : m_turn(0) {}

    // Waits until every block before `block` has had its turn; false once
    // the work has stopped.
    bool WaitTurn(wxUint64 block);
    void PassTurn();

private:
    wxUint64 m_turn; // the block whose turn comes next
};
