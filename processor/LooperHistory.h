#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include "processor/LooperState.h"

// A track's 4-second history: every block of the track's filtered output is written into it, except
// where the looper replays, which reads a segment of the captured audio back in place of the track.
namespace looperHistory
{
// Longest crossfade at the segment's wrap, in samples.
constexpr int kWrapFadeMax = 64;
// The replay gain follows a change of division over this time at most.
constexpr double kGainGlideSeconds = 0.005;

// Works on one block of the track (left and right, numSamples each) whose first sample has history
// position historyPos. Position q lives at index q mod (the history's length). Does nothing without
// a history.
void process (LooperState& state, juce::AudioBuffer<float>& history, int64_t historyPos, double hostRate, float* left,
              float* right, int numSamples);
} // namespace looperHistory
