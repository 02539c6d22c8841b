#include "processor/PluginProcessor.h"

// Root properties of the live state tree (editor width, preset name, slot names, the chromatic mask,
// fills). The host's thread may apply or copy the tree while the editor writes to it, so every
// access goes through stateLock; the tree's listeners hear of a change on the writing thread.

void KelvoProcessor::setStateProperty (const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock stateSection (stateLock);
    parameters.state.setProperty (name, value, nullptr);
}

void KelvoProcessor::removeStateProperty (const juce::Identifier& name)
{
    const juce::ScopedLock stateSection (stateLock);
    parameters.state.removeProperty (name, nullptr);
}

juce::var KelvoProcessor::getStateProperty (const juce::Identifier& name) const
{
    const juce::ScopedLock stateSection (stateLock);
    return parameters.state.getProperty (name);
}
