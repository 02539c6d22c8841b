#pragma once
#include <atomic>
#include "processor/LevelGain.h"
#include "processor/StepMark.h"

// The stages at the end of a track's chain (pan, level with its step locks, width, ducking by the
// kick), shared by the audio thread and the loop export's offline renders.
namespace trackout
{
constexpr float kSilentLevelDb = -60.0f; // at or below: gain 0, not merely quiet
constexpr double kPanGlideSeconds = 0.002;

// The gain of a level in dB.
float levelGain (float db);

// Pans the dry signal: now glides toward target (-1 to 1) with a 2 ms one-pole at rate; panning to
// one side turns the other down and leaves the side panned to at unity.
void pan (float& now, float target, double rate, float* left, float* right, int numSamples);

// The level: the knob in dB, or at each mark the step's lock from locks (32 steps; none when the
// mark has its locks off), the gain following its target by `glide` per sample.
void level (LevelGain& state, float knobDb, float glide, const StepMark* marks, int markCount,
            const std::atomic<float>* locks, float* left, float* right, int numSamples);

// Narrows (below 1) or widens (above 1) the stereo image; within 0.001 of 1 it is left alone.
void width (float amount, float* left, float* right, int numSamples);

// Ducks by the kick's level in dB (envelopeDb, one value a sample): the threshold falls from -3 dB
// at amount 0 to -40 dB at amount 1, and 0.95 dB is taken off for each dB above it. An amount of
// 0.001 or less leaves the signal alone.
void duck (float amount, const float* envelopeDb, float* left, float* right, int numSamples);
} // namespace trackout
