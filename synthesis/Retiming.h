#pragma once
#include "synthesis/DrumSound.h"

namespace drum
{
// A recipe stretched in time and moved in pitch: every time value of its schema multiplied by
// `timeScale`, every frequency value by 2^(semitones / 12), products kept even outside the row's range.
// An fm sound keeps its pitch sweep and click decay. The Sound comes back untouched when the scale is
// within 1e-4 of 1 and the semitones within 1e-4 of 0, when its kind is not 0 to 5, or when its value
// count does not match its schema.
Sound retimed (Sound sound, double timeScale, double semitones);
} // namespace drum
