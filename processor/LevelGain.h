#pragma once
#include <cmath>

// A track's smoothed level and the "plLvl" lock in force.
struct LevelGain
{
    float gain = 1.0f;
    float lock = NAN;
};
