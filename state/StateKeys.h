#pragma once
#include <juce_data_structures/juce_data_structures.h>
#include "processor/EngineSizes.h"

// Names of the state tree's attributes: the parameters' and the per-track and per-lane ones.
namespace stateKeys
{
// The attributes of the parameter tree's children: the parameter's id and its value.
extern const juce::Identifier kId, kValue;

// base followed by the track (or slot) index in decimal: "active3", "samplePath0".
juce::Identifier track (const char* base, int t);
// The EQ lock lane k of track t: "plEq", the lane digit, "_", the track digit.
juce::Identifier eqLane (int k, int t);

// The per-track lock lanes in the order the state lists them, as step-data indices
// (plPitch, plLP, plHP, plAtk, plDec, plRev, plTime, plTrimS, plTrimE, plDly, plLvl, plBrt, plTape,
// plRep, plSlStr, plRvb, plSlice).
extern const int kLaneOrder[EngineSizes::kNumTrackLocks];
constexpr int kPitchLane = 0, kAttackLane = 3, kDecayLane = 4, kTimeLane = 6;
} // namespace stateKeys
