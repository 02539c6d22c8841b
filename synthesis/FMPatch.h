#pragma once
#include "synthesis/DrumSound.h"

namespace drum
{
// The settings of one FM drum sound: a plain record, copied by value into a sample buffer and from
// there into every live voice that plays it. Times are in seconds, frequencies in Hz. The defaults are
// what an invalid patch holds.
struct FMPatch
{
    bool valid = false;
    double pitch = 110.0;
    double drop = 0.0;                          // pitch drop in octaves
    double sweep = 0.015;                       // pitch sweep time
    double modDrop = 1.0;                       // how much of the drop the modulators follow
    int algo = 2;                               // operator routing, 0 to 3
    double opRatio[4] = { 1.0, 1.0, 2.0, 3.0 }; // operator 1 always 1
    double opIndex[4] = { 0.0, 0.0, 0.0, 0.0 }; // operator 1 always 0
    double opDecay[4] = { 0.0, 0.06, 0.06, 0.02 };
    double indexSus = 0.0;
    double feedback = 0.0;
    double c2Lvl = 0.5; // level of the second carrier (algorithm 1)
    double decay = 0.4; // amplitude decay to -60 dB
    double shape = 0.3;
    double click = 0.0;
    double clickHz = 4000.0;
    double clickDecay = 0.003;
    double drive = 0.0;
    double lp = 20000.0;
    double coreWidth = 0.0; // above 0: stereo core
    float seed = 0.0f;
};

// The patch of a consistent fm Sound, marked valid; the defaults, not valid, for anything else. The
// recipe's texture and loudness rows have no place here: the live voice plays without texture.
FMPatch fmPatch (const Sound& sound);
} // namespace drum
