#pragma once
#include "synthesis/DrumSound.h"

#include <vector>

namespace drum
{
// The kick model of every kick recipe: a sine swept down from "start" to "end" under an amplitude
// envelope, a sub layer on the same sine, a band-passed noise click, drive, a two-stage tone low-pass
// and grit. The recipe's version picks the generation: 1 (and below) holds and then decays; 2 shapes
// the decay, drives more softly and adds a band-passed noise layer; 3 (and above) adds a noise floor,
// crackle and stereo width inside the same loop and takes its random numbers from "seed".
//
// Fills L with exactly 2.5 s at 48 kHz and leaves R empty, except for a third-generation kick with
// "width" above 0, whose R is filled as well. The sound must match its schema (drum::render checks).
//
// With KickLength::audible the render stops once it is proven that no later sample reaches the tail
// drum::finish keeps (kFinishTailShare of the peak so far), a little past that point; the samples after
// it stay 0. drum::finish then gives exactly what it gives for the whole render.
enum class KickLength
{
    whole,
    audible
};

void renderClassicKick (const Sound& sound, std::vector<double>& L, std::vector<double>& R,
                        KickLength length = KickLength::whole);
} // namespace drum
