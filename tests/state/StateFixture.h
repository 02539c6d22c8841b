#pragma once
#include <gtest/gtest.h>
#include "processor/PluginProcessor.h"
#include "support/ProcessorFixture.h"

namespace kelvotest
{
// The complete state as single-line XML text: two states are equal when their texts are.
juce::String completeStateText (KelvoProcessor& p);

// Where two texts first differ, with a little context from both; empty when they are equal.
juce::String firstDifference (const juce::String& a, const juce::String& b);

// An item `times` over, spaced, as the state's lists of steps are written.
inline juce::String repeated (const juce::String& item, int times)
{
    juce::StringArray items;
    for (int i = 0; i < times; ++i)
        items.add (item);
    return items.joinIntoString (" ");
}

// The host state block of a processor.
juce::MemoryBlock saveBlock (KelvoProcessor& p);

// Parameters away from their defaults, patterns with locks and cycle words, envelopes, slices, a fill
// being played, a kept fill, a recipe in slot 5, a user slot name and the chromatic mask.
void configureEverything (KelvoProcessor& p);

// Sets a parameter in its own units, as a host would.
void setParameter (KelvoProcessor& p, const juce::String& id, float value);

// Every value the engine reads is finite and inside the range its reader accepts (locks may be
// NaN, meaning none); failures name the field.
void expectEngineRecordsSound (const KelvoProcessor& p);
} // namespace kelvotest
