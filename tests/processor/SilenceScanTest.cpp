#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "processor/SilenceScan.h"

// Every length around the scan's sixteen-sample steps, with one sample set at every place in turn:
// only zeros of either sign count as silence, and the answer never depends on where the sound sits.
TEST (SilenceScan, FindsAnySoundWhereverItSitsAndTakesNegativeZeroForSilence)
{
    const float sounds[] = { 1.0f,
                             -1.0e-30f,
                             std::numeric_limits<float>::denorm_min(),
                             -std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };
    for (int n = 0; n <= 50; ++n)
    {
        std::vector<float> run ((size_t) n + 1, 0.0f);
        for (int i = 0; i < n; i += 3)
            run[(size_t) i] = -0.0f;
        run[(size_t) n] = 1.0f; // just past the end: never looked at
        EXPECT_TRUE (silence::allZero (run.data(), n)) << n;

        for (int at = 0; at < n; ++at)
            for (float sound : sounds)
            {
                std::vector<float> loud = run;
                loud[(size_t) at] = sound;
                ASSERT_FALSE (silence::allZero (loud.data(), n)) << n << " " << at << " " << sound;
            }
    }
}
