#pragma once

#include "io/helper_thread.h"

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

    // How many of `size` units the helper takes.
    size_t HelperPart(size_t size) const { return size_t(double(size) * m_share); }

    // Call once the own part is done, before waiting for the helper.
    void Balance(HelperThread& helper)
    {
        if (helper.Busy())
            m_share = std::max(m_share - kStep, kMin);
        else
            m_share = std::min(m_share + kStep, kMax);
    }

private:
    static constexpr double kStep = 1.0 / 32;
    static constexpr double kMin = 0.25;
    static constexpr double kMax = 0.75;

    double m_share;
};
