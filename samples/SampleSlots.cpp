/*
 * Returns copies of one slot's state, each taken under the lock that guards it; callers must pass
 * a valid slot.
 */
#include "samples/SampleSlots.h"

SampleSlots::SampleStatus SampleSlots::getSlotStatus (int slot) const
{
    const juce::ScopedLock lock (loaderLock);
    return slotStatus[slot];
}

SampleRef SampleSlots::getSlotRef (int slot) const
{
    const juce::ScopedLock lock (loaderLock);
    return slotRefs[slot];
}

juce::String SampleSlots::getSlotMessage (int slot) const
{
    const juce::ScopedLock lock (loaderLock);
    return slotMessages[slot];
}

SampleSlots::SampleBufferPtr SampleSlots::getPlayableBuffer (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (slotLock);
    // Once the source is replaced the pointers differ, so an outdated render gives way to the new
    // source.
    if (slotRendered[slot] != nullptr && slotRenderedFrom[slot] == slotSource[slot].get())
        return slotRendered[slot];
    return slotSource[slot];
}
