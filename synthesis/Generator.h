#pragma once
#include "synthesis/DrumSound.h"

#include <random>

namespace drum
{
struct Style;

// How a generated drum gets its noise floor, crackle and stereo width.
struct TextureOdds
{
    double noFloorChance;   // no noise floor, and with it no crackle and width 0
    double keepChance;      // a base seed with a floor of its own: keep its varied texture as it is
    double noCrackleChance; // with a floor: no crackle
    double monoChance;      // with a floor: width 0
    double midWidthChance;  // with a floor and width: the middle band 0.3 to 0.7 rather than 0.8 to 1.0
};

// Makes one new drum sound of the style's kind. Each of up to 24 attempts picks a seed of the style,
// blends it with a sibling seed of the same shape, varies every value in its row's 0..1 space by the
// spread the style's seeds show, draws a texture, renders and measures the candidate and scores it
// against the style's feature box; the candidate nearest the box wins and an attempt inside it ends the
// search. The result is named "Syn <kind name> <1000..9999>". An fm style without seeds hands over to
// generateFMFree; any other style without seeds gives the default Sound without a draw. When no
// candidate can be measured the result is the default Sound (kind -1) under the new name.
// Advances `rng` only; the same style, generator state and odds always give the same sound.
Sound generate (const Style& style, std::mt19937& rng, TextureOdds odds);
} // namespace drum
