#include <juce_data_structures/juce_data_structures.h>
#include "samples/SampleRef.h"

// The five sample keys of one slot; the slot suffix is its single digit.
void SampleRef::writeTo (juce::ValueTree& tree, int slot) const
{
    jassert (slot >= 0 && slot <= 9);
    const juce::String suffix = juce::String::charToString ((juce::juce_wchar) ('0' + slot));
    tree.setProperty ("samplePath" + suffix, path, nullptr);
    tree.setProperty ("sampleRel" + suffix, rel, nullptr);
    tree.setProperty ("sampleSize" + suffix, size, nullptr);
    tree.setProperty ("sampleCrop" + suffix, crop, nullptr);
    tree.setProperty ("sampleRecipe" + suffix, recipe, nullptr);
}
