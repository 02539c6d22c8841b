#pragma once
#include "synthesis/DrumSound.h"

#include <random>

namespace drum
{
struct Style;

// Varies a finished sound by one small step. Up to 12 candidates, each a fresh variation of `current`
// (never of an earlier candidate), move every row in its 0..1 space by the spread the style's seeds
// show for that row; each gets a new "seed", while the rows that shape its loudness, texture, width,
// bursts and fm algorithm stay as they are. The candidate nearest the style's box wins, measured as a
// sound of its own kind, and one inside the box ends the search. The result is named
// "Syn <kind name> <1000..9999>". A sound that doesn't fit its schema, or a drum whose style has no
// seeds, comes back unchanged under its old name; an fm sound with a seedless style takes its first
// candidate without rendering. Advances `rng` only.
Sound tweak (const Style& style, const Sound& current, std::mt19937& rng);
} // namespace drum
