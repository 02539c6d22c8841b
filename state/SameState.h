#pragma once
#include <juce_data_structures/juce_data_structures.h>

// Comparing whole state snapshots for undo.

// True when both trees have the same type, the same properties with equal values (in any order) and
// the same children: children with an "id" are matched by id wherever they sit, others by position.
bool sameState (const juce::ValueTree& a, const juce::ValueTree& b);

// The child of tree whose "id" is id. The child at index hint is tried first, so trees that list
// their children in the same order are matched with one look-up each; an invalid tree when none.
juce::ValueTree paramChild (const juce::ValueTree& tree, const juce::String& id, int hint);
