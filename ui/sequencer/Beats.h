#pragma once
#include <array>
#include <juce_core/juce_core.h>

// Drum patterns from a small library of styles, for a sliced loop: each step names the lane of the slice it
// wants (kick, snare or hat), and the editor finds the track's nearest slice of that lane.
namespace beats
{
// One style: a kick row and a snare row of 16 sixteenths. 'x' hit, 'g' ghost snare, 'p' a kick that need not
// be a strong slice, '.' rest.
struct Style
{
    const char* name;
    const char* kick;
    const char* snare;
};

// One generated step: lane -1 rest, 0 kick, 1 snare, 2 hat; strong asks for a slice with a clear onset.
struct Step
{
    int lane = -1;
    float velocity = 127.0f;
    int ratchet = 1;
    bool strong = false;
};

constexpr int kSteps = 32;
using Pattern = std::array<Step, kSteps>;

const std::array<Style, 23>& styles();
// Hat rows, 'x' closed, 'o' open, '.' rest; the two kinds play the same hat slices.
const std::array<const char*, 8>& hatStyles();

// A two-bar pattern for a loop of this many steps whose slices cover the lanes marked present: a style with an
// occasional shifted kick, a pickup, ghost notes, a fill or variation in one bar and a late backbeat.
Pattern generate (juce::Random& random, int patternLength, const std::array<bool, 3>& present);
} // namespace beats
