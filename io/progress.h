#pragma once

#include <wx/defs.h>

// Where a codec reports how far a run has come, once per block: `done` of
// `total` units of work, and the bytes written so far. The codecs know
// nothing of how, or whether, it is shown.
struct ProgressReport
{
    void (*update)(void* context, wxUint64 done, wxUint64 total, wxUint64 written);
    void* context;

    void Update(wxUint64 done, wxUint64 total, wxUint64 written) const
    {
        if (update)
            update(context, done, total, written);
    }
};
