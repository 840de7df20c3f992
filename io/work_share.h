#pragma once

#include "io/helper_thread.h"

#include <wx/defs.h>

#include <algorithm>
#include <cstddef>

// The part of each stretch of work that a helper thread takes, from its end,
// while the calling thread does the rest. After every stretch it moves
// towards whichever thread finished first, so the two keep finishing
// together as the load on the cores shifts (the calling thread also reads,
// writes and joins the two parts).
class WorkShare
{
public:
    WorkShare() : m_share(0.5) {}

    // Where the helper's part of [begin, end) starts: `end` when there is no
    // second core, or the part is too small to pay for handing it over.
    const wxUint8* HelperFrom(const wxUint8* begin, const wxUint8* end) const
    {
        if (!HelperThread::Worthwhile() || begin >= end)
            return end;
        const size_t part = size_t(double(end - begin) * m_share);
        return part < kMinPart ? end : end - part;
    }

    // Call once the own part is done, before waiting for the helper.
    void Balance(HelperThread& helper)
    {
        if (helper.Busy())
            m_share = std::max(m_share - kStep, kMin);
        else
            m_share = std::min(m_share + kStep, kMax);
    }

private:
    static const size_t kMinPart = 64 * 1024;
    static constexpr double kStep = 1.0 / 32;
    static constexpr double kMin = 0.25;
    static constexpr double kMax = 0.75;

    double m_share;
};
