/*
 * Copies an envelope without a lock by reading its version before and after the fields, and keeps
 * the copy only when both agree.
 */
#include "processor/EnvelopeCurve.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr float kFlatTolerance = 1.0e-4f;
} // namespace

bool EnvelopeCurve::readFrom (const EnvelopeSettings& settings, float restingLevel, int& version)
{
    // Acquire loads keep the fields read between the two reads of the version.
    constexpr auto acquire = std::memory_order_acquire;
    version = settings.version.load (acquire);

    EnvelopeCurve copy;
    copy.count = std::clamp (settings.count.load (acquire), 2, EnvelopeSettings::kMaxPoints);
    if (settings.on.load (acquire))
    {
        copy.flat = true;
        for (int i = 0; i < copy.count; ++i)
        {
            copy.x[i] = settings.x[i].load (acquire);
            copy.y[i] = settings.y[i].load (acquire);
            // Written as a negated test so that a NaN point counts as not flat.
            if (! (std::abs (copy.y[i] - restingLevel) <= kFlatTolerance))
                copy.flat = false;
        }
    }
    else
    {
        copy.count = 2;
        copy.x[0] = 0.0f;
        copy.x[1] = 1.0f;
        copy.y[0] = copy.y[1] = restingLevel;
        copy.flat = true;
    }

    // By now version is already overwritten, so only the return value tells whether this curve
    // matches it.
    if (settings.version.load (std::memory_order_relaxed) != version)
        return false;
    *this = copy;
    return true;
}
