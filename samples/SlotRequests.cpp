#include "processor/PluginProcessor.h"

// A slot's sound changes in two steps: a request (setSlotSample) raises the slot's generation and
// wakes the loader; the loader's result (installSample) is installed only when it carries the newest
// generation. Lock order: loaderLock before slotLock, never the reverse.

void KelvoProcessor::setSlotSample (int slot, const SampleRef& ref, bool force)
{
    if (slot < 0 || slot >= kNumTracks)
        return;

    const juce::ScopedLock lock (loaderLock);
    if (! force && slotStatus[slot] != SampleStatus::empty && SampleRef::sameSound (ref, slotRefs[slot]))
        return;

    slotRefs[slot] = ref;
    slotMessages[slot].clear();
    ++slotRequestGen[slot];
    slotStatus[slot] = ref.isEmpty() ? SampleStatus::empty : SampleStatus::loading;
    samplesSettled.reset();
    sampleLoader.notify();
}

void KelvoProcessor::installSample (int slot, SampleBufferPtr buffer, juce::uint32 generation, SampleStatus status,
                                    const juce::String& message, const SampleRef* resolved)
{
    SampleBufferPtr replaced;
    {
        const juce::ScopedLock lock (loaderLock);
        if (generation != slotRequestGen[slot])
            return;

        slotLoadedGen[slot] = generation;
        slotMessages[slot] = message;
        if (resolved != nullptr)
            slotRefs[slot] = *resolved;

        {
            const juce::SpinLock::ScopedLockType swap (slotLock);
            replaced = slotSource[slot];
            slotSource[slot] = buffer;
        }
        slotStatus[slot] = status;
    }

    if (replaced != nullptr)
        retiredBuffers.add (replaced);  // freed by the loader once nobody else holds it
    renderWake.signal();

    // An audition asked for while this slot loaded belongs to that load: it plays the sound when the
    // load succeeds and is dropped when it does not, rather than firing on some later load.
    int expected = slot;
    if (pendingAuditionSlot.compare_exchange_strong (expected, -1) && status == SampleStatus::ready)
        auditionSlot.store (slot);
}

KelvoProcessor::SampleStatus KelvoProcessor::getSlotStatus (int slot) const
{
    const juce::ScopedLock lock (loaderLock);
    return slotStatus[slot];
}

SampleRef KelvoProcessor::getSlotRef (int slot) const
{
    const juce::ScopedLock lock (loaderLock);
    return slotRefs[slot];
}

juce::String KelvoProcessor::getSlotMessage (int slot) const
{
    const juce::ScopedLock lock (loaderLock);
    return slotMessages[slot];
}

KelvoProcessor::SampleBufferPtr KelvoProcessor::getPlayableBuffer (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (slotLock);
    if (slotRendered[slot] != nullptr && slotRenderedFrom[slot] == slotSource[slot].get())
        return slotRendered[slot];
    return slotSource[slot];
}

void KelvoProcessor::postPreview (SampleBufferPtr preview)
{
    previewKeep[1] = std::move (previewKeep[0]);
    previewKeep[0] = preview;
    stopPreview.store (false);

    SampleBufferPtr released;
    {
        const juce::SpinLock::ScopedLockType lock (slotLock);
        released = std::move (droppedPreview);
        std::swap (pendingPreview, preview);  // the replaced pending preview leaves with `preview`
    }
    // Both go here, on this thread, and never inside the audio callback.
}
