/*
 * Finds the table entry, in beats, whose ratio to a given length is closest to one.
 */
#include "processor/DelayFxSettings.h"
#include <cmath>

const float DelayFxSettings::kDivisionBeats[kNumDivisions] = { 2.0f, 1.5f,        1.0f,   2.0f / 3.0f, 0.75f,
                                                               0.5f, 1.0f / 3.0f, 0.375f, 0.25f };

int DelayFxSettings::nearestDivision (float beats)
{
    int best = 0;
    double bestDistance = HUGE_VAL;
    for (int i = 0; i < kNumDivisions; ++i)
    {
        // The logarithm makes half and double equally distant, and a tie keeps the earlier entry.
        const double distance = std::abs (std::log ((double) kDivisionBeats[i] / (double) beats));
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}
