/*
 * Builds state attribute names and fixes the lock lanes' listing order.
 */
#include "state/StateKeys.h"

namespace stateKeys
{
const juce::Identifier kId ("id"), kValue ("value");

// Position 11 holds index 13, and position 15 holds index 11.
const int kLaneOrder[EngineSizes::kNumTrackLocks] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16, 11, 12 };

juce::Identifier track (const char* base, int t) { return juce::String (base) + juce::String (t); }

juce::Identifier eqLane (int k, int t) { return "plEq" + juce::String (k) + "_" + juce::String (t); }
} // namespace stateKeys
