#include "ui/PluginEditor.h"
#include "processor/ExportJob.h"
#include "processor/PluginProcessor.h"
#include "samples/SampleBank.h"

// The sample browser's opening, stepping through a sample's folder, and the user's samples.

namespace
{
constexpr int kFactoryKinds = 6;                              // tracks 6 and 7 have no factory folder

struct SlotCopy
{
    SampleRef ref;
    SampleSlots::SampleStatus status = SampleSlots::SampleStatus::empty;
};

SlotCopy copySlot (KelvoProcessor& k, int track)
{
    SlotCopy copy;
    if (track < 0 || track >= KelvoProcessor::kNumTracks)
        return copy;
    const juce::ScopedLock held (k.slots.loaderLock);
    copy.ref = k.slots.slotRefs[track];
    copy.status = k.slots.slotStatus[track];
    return copy;
}
} // namespace

void KelvoEditor::showSampleList()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    const auto slot = copySlot (*k, t);
    browser.open (t, juce::String (ExportJob::displayNumber (t)), k->getSlotName (t), slot.ref.path);
}

void KelvoEditor::cycleSample (int direction)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    const auto slot = copySlot (*k, t);

    // A ready file steps through its own folder; anything else (empty, loading, missing, failed, a recipe) through
    // the track's factory folder, from its first or last file.
    juce::File folder, current;
    if (slot.status == SampleSlots::SampleStatus::ready && BrowserListing::isAbsoluteForm (slot.ref.path))
    {
        current = juce::File (slot.ref.path);
        folder = current.getParentDirectory();
    }
    else if (t >= 0 && t < kFactoryKinds)
    {
        folder = SampleBank::factoryFolder (t);
    }
    if (folder == juce::File())
        return;

    // The folder is listed on a job: a folder of thousands of files must not hold the window up.
    juce::Component::SafePointer<KelvoEditor> editor (this);
    browser.launchJob (
        [editor, folder, current, direction, t]
        {
            const auto file = BrowserListing::stepFrom (BrowserListing::soundFilesIn (folder), current, direction);
            if (file == juce::File())
                return;
            juce::MessageManager::callAsync (
                [editor, file, t]
                {
                    // The step belongs to the track it was pressed on.
                    if (editor != nullptr && editor->selectedTrack() == t)
                        editor->useSampleFile (file, false);
                });
        });
}

void KelvoEditor::scanUserSamples()
{
    // Every kind's factory folder exists, so the browser and the arrows always have a place to start from. Only
    // the folders are made here; nothing is listed.
    for (int t = 0; t < kFactoryKinds; ++t)
        SampleBank::factoryFolder (t).createDirectory();
    updateSampleDisplay();
}
