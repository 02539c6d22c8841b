#include "ui/StateChangeCount.h"
#include "processor/PluginProcessor.h"

StateChangeCount::StateChangeCount (KelvoProcessor& p) : processor (p)
{
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
    // The host's thread may apply a state while the window opens: the tree's listeners change under its lock.
    const juce::ScopedLock stateSection (processor.stateLock);
    processor.parameters.state.addListener (this);
}

StateChangeCount::~StateChangeCount()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
    const juce::ScopedLock stateSection (processor.stateLock);
    processor.parameters.state.removeListener (this);
}
