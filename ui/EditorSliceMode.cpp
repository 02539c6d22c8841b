#include "ui/PluginEditor.h"
#include <cmath>
#include "processor/PluginProcessor.h"
#include "ui/ParameterGesture.h"

// The play-mode squares and the slice prompt's answers.

namespace
{
} // namespace

bool KelvoEditor::sliceBlocked()
{
    auto* k = kelvo();
    const int t = selectedTrack();
    if (k == nullptr || ! KelvoProcessor::validTrack (t))
        return false;
    // A live FM sound has no fixed waveform to cut.
    const auto buffer = k->slots.getPlayableBuffer (t);
    return buffer != nullptr && buffer->hasFM;
}

void KelvoEditor::playModeChanged()
{
    auto* k = kelvo();
    const int t = selectedTrack();
    if (k != nullptr && KelvoProcessor::validTrack (t) && inSlice (t))
    {
        refreshSlices (t, false);
        // Steps the producer has placed slices on keep them; an untouched pattern gets the slices laid out.
        bool anyPlaced = false;
        for (int s = 0; s < StepGrid::kSteps && ! anyPlaced; ++s)
            anyPlaced = ! std::isnan (k->pattern.plSlice[t][s].load (std::memory_order_relaxed));
        if (! anyPlaced)
            layoutSlicesOnSteps (t);
    }
    syncSampleEditor();
}

void KelvoEditor::requestSliceMode (bool on)
{
    // A second press while a question is up takes it away.
    if (slicePrompt.isOpen())
    {
        slicePrompt.close();
        return;
    }
    if (mode != 0)
        setMode (0); // back to SAMPLE; the remembered drawer mode stays
    // Under a closing drawer the question waits; the frame animation shows it once the drawer is shut.
    slicePrompt.open (on ? SlicePrompt::generate : SlicePrompt::leave, selectedTrack(), drawerAmount <= 0.0f);
}

void KelvoEditor::generateSlices (int track)
{
    auto* k = kelvo();
    if (k == nullptr || ! KelvoProcessor::validTrack (track) || track != selectedTrack())
        return;
    auto& tree = k->parameters;
    const juce::String index (track);
    setParameterWithGesture (tree, "sliceMode" + index, 1.0f);
    // Derived from scratch: forget hand edits and the buffer the old slices came from.
    k->effects.sliceSettings[track].handEdited.exchange (false);
    slicedBuffer[track] = nullptr;
    refreshSlices (track, false);
    layoutSlicesOnSteps (track);
    // Slices play as one-shots, each new one cutting the last.
    setParameterWithGesture (tree, "gate" + index, 0.0f);
    setParameterWithGesture (tree, "mono" + index, 1.0f);
    modeSquares.repaint();
    syncSampleEditor();
}

void KelvoEditor::leaveSliceMode (int track)
{
    auto* k = kelvo();
    if (k == nullptr || ! KelvoProcessor::validTrack (track) || track != selectedTrack())
        return;
    setParameterWithGesture (k->parameters, "sliceMode" + juce::String (track), 0.0f);
    // The sliced sequence goes with the mode; the slice points stay for a later return.
    k->resetCurrentPattern();
    k->forgetFill (track);
    if (actionBar.fillLit)
    {
        actionBar.fillLit = false;
        actionBar.repaint();
    }
    k->effects.sliceSettings[track].handEdited.exchange (false);
    autoSliceLayout[track] = true;

    onSelectionChanged (0, -1);
    loadGridSteps();
    refreshPLockMask();
    refreshTimingData();
    syncLockDots();
    modeSquares.repaint();
    syncSampleEditor();
}
