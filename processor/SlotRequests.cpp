#include "processor/PluginProcessor.h"

// A slot's sound changes in two steps: a request (setSlotSample) raises the slot's generation and
// wakes the loader; the loader's result (installSample) is installed only when it carries the newest
// generation. Lock order: loaderLock before slotLock, never the reverse.

void KelvoProcessor::setSlotSample (int slot, const SampleRef& ref, bool force)
{
    if (slot < 0 || slot >= kNumTracks)
        return;

    const juce::ScopedLock lock (slots.loaderLock);
    if (! force && slots.slotStatus[slot] != SampleStatus::empty && SampleRef::sameSound (ref, slots.slotRefs[slot]))
        return;

    slots.slotRefs[slot] = ref;
    slots.slotMessages[slot].clear();
    ++slots.slotRequestGen[slot];
    slots.slotStatus[slot] = ref.isEmpty() ? SampleStatus::empty : SampleStatus::loading;
    slots.samplesSettled.reset();
    sampleLoader.notify();
}

void KelvoProcessor::installSample (int slot, SampleBufferPtr buffer, juce::uint32 generation, SampleStatus status,
                                    const juce::String& message, const SampleRef* resolved)
{
    SampleBufferPtr replaced;
    {
        const juce::ScopedLock lock (slots.loaderLock);
        if (generation != slots.slotRequestGen[slot])
            return;

        slots.slotLoadedGen[slot] = generation;
        slots.slotMessages[slot] = message;
        if (resolved != nullptr)
            slots.slotRefs[slot] = *resolved;

        {
            const juce::SpinLock::ScopedLockType swap (slots.slotLock);
            replaced = slots.slotSource[slot];
            slots.slotSource[slot] = buffer;
        }
        slots.slotStatus[slot] = status;
    }

    if (replaced != nullptr)
        slots.retiredBuffers.add (replaced); // freed by the loader once nobody else holds it
    slots.renderWake.signal();

    // An audition asked for while this slot loaded belongs to that load: it plays the sound when the
    // load succeeds and is dropped when it does not, rather than firing on some later load.
    int expected = slot;
    if (slots.pendingAuditionSlot.compare_exchange_strong (expected, -1) && status == SampleStatus::ready)
        mailboxes.auditionSlot.store (slot);
}

void KelvoProcessor::postPreview (SampleBufferPtr preview)
{
    slots.previewKeep[1] = std::move (slots.previewKeep[0]);
    slots.previewKeep[0] = preview;
    mailboxes.stopPreview.store (false);

    SampleBufferPtr released;
    {
        const juce::SpinLock::ScopedLockType lock (slots.slotLock);
        released = std::move (slots.droppedPreview);
        std::swap (slots.pendingPreview, preview); // the replaced pending preview leaves with `preview`
    }
    // Both go here, on this thread, and never inside the audio callback.
}
