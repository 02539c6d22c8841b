#include "ui/PluginEditor.h"
#include "processor/ExportJob.h"

// Slot status: the tabs' names and problem marks, the selected slot's load notice, the sample name button and
// the title of a slot. The processor never calls the editor: all of it is polled and written only on change.

namespace
{
constexpr int kWholePathLength = 56; // longer paths show their end after an ellipsis
constexpr int kPathTailLength = 55;
const char* const kTabNames[] = { "Kick", "Closed HH", "Open HH", "Snare", "Clap", "FM" };
constexpr int kNamedTabs = 6; // the two user tracks take the slot's own name

using Status = SampleSlots::SampleStatus;


juce::String pathLine (const juce::String& path)
{
    if (path.length() <= kWholePathLength)
        return path;
    return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")) + path.substring (path.length() - kPathTailLength);
}
} // namespace

void KelvoEditor::syncSlotStatus()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;

    for (int track = 0; track < KelvoProcessor::kNumTracks; ++track)
    {
        const juce::String name = track < kNamedTabs ? juce::String (kTabNames[track]) : k->getSlotName (track);
        const auto status = k->slots.slotStatus[track];
        const bool problem = status == Status::missing || status == Status::failed;
        if (tabs.names[track] != name || tabs.problem[track] != problem)
        {
            tabs.names[track] = name;
            tabs.problem[track] = problem;
            tabs.repaint();
        }
    }

    const int t = selectedTrack();
    const auto status = KelvoProcessor::validTrack (t) ? k->slots.slotStatus[t] : Status::loading;
    const auto show =
        [this] (const juce::String& title, const juce::String& detail, const juce::String& path, bool problem)
    {
        auto& lines = sampleEditor.status;
        if (lines[0] == title && lines[1] == detail && lines[2] == path && sampleEditor.statusProblem == problem)
            return;
        lines[0] = title;
        lines[1] = detail;
        lines[2] = path;
        sampleEditor.statusProblem = problem;
        sampleEditor.repaint();
    };

    if (status == Status::empty || status == Status::ready)
    {
        show ({}, {}, {}, false);
        return;
    }
    // A new sound loading over one that still plays keeps the old waveform without a notice.
    if (status == Status::loading && KelvoProcessor::validTrack (t) && k->slots.getPlayableBuffer (t) != nullptr)
    {
        show ({}, {}, {}, false);
        return;
    }

    SampleRef ref;
    ref.crop = -1.0;
    juce::String message;
    if (KelvoProcessor::validTrack (t))
    {
        const juce::ScopedLock lock (k->slots.loaderLock);
        ref = k->slots.slotRefs[t];
        message = k->slots.slotMessages[t];
    }
    if (status == Status::failed)
        show ("CAN'T READ SAMPLE", message, pathLine (ref.path), true);
    else if (status == Status::missing)
        show ("SAMPLE NOT FOUND", "Click to find it", pathLine (ref.path), true);
    else
        show ("LOADING", {}, ref.displayName().toUpperCase(), false);
}

void KelvoEditor::updateSampleDisplay()
{
    auto* k = kelvo();
    const int t = selectedTrack();
    SampleRef ref;
    if (k != nullptr && KelvoProcessor::validTrack (t))
        ref = k->slots.getSlotRef (t);
    const bool none = ref.path.isEmpty() && ref.rel.isEmpty() && ref.recipe.isEmpty();
    const juce::String text = none ? juce::String ("-") : ref.displayName().toUpperCase();
    if (sampleButton.getButtonText() != text)
    {
        sampleButton.setButtonText (text);
        sampleButton.repaint();
    }
}

juce::String KelvoEditor::slotTitle (int track) const
{
    auto* k = kelvo();
    if (k == nullptr)
        return {};
    const int number = ExportJob::displayNumber (track);
    return juce::String (number) + " " + k->getSlotName (track).toUpperCase();
}
