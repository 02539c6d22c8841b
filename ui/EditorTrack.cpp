#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"

// The selected track as the window follows it: its tab, its sound's effect on the layout, and undo.

int KelvoEditor::selectedTrack() const
{
    auto* k = kelvo();
    return k != nullptr ? k->getInstrumentType() : 0;
}

bool KelvoEditor::inSlice (int track) const
{
    auto* k = kelvo();
    if (k == nullptr)
        return false;
    const auto* value = k->parameters.getRawParameterValue ("sliceMode" + juce::String (track));
    return value != nullptr && value->load() > 0.5f;
}

void KelvoEditor::syncInstrumentButton (int track)
{
    // The whole window repaints only when the track changed: the track panel's outline follows the tab.
    if (track == tabs.selected)
        return;
    tabs.finishRename();
    tabs.selected = track;
    tabs.repaint();
    repaint();
}

void KelvoEditor::loadGridSteps()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    reloadGridSteps();
    stepGrid.setPatternLength (juce::jlimit (1, StepGrid::kSteps, k->pattern.patternLengths[selectedTrack()].load()));
}

void KelvoEditor::performUndo()
{
    auto* k = kelvo();
    if (k == nullptr || synthPage.track >= 0)
        return;
    if (cropFile != juce::File())
        cancelAllCrops();
    const int track = k->performUndo();
    if (track < 0)
        return;

    // Show the track the step was made on, the way picking its tab does.
    if (track != k->getInstrumentType())
        setInstrument (track);
    const int t = selectedTrack();
    syncInstrumentButton (t);
    updateSampleDisplay();

    // Everything the step may have changed: the grid's steps, length, pans, notes, nudges and lock marks, the
    // fill's light, and the locks the selection shows.
    loadGridSteps();
    k->getPans (stepGrid.pans);
    stepGrid.panLane = panLaneShown;
    for (int s = 0; s < StepGrid::kSteps; ++s)
        stepGrid.pitches[s] = k->pattern.plPitch[t][s].load (std::memory_order_relaxed);
    if (const auto* pitch = k->parameters.getRawParameterValue ("pitch" + juce::String (t)))
        stepGrid.defaultPitch = pitch->load (std::memory_order_relaxed);
    stepGrid.repaint();
    refreshTimingData();
    refreshPLockMask();
    actionBar.fillLit = k->isFillOn (t);
    actionBar.repaint();
    onSelectionChanged (selectedSteps, focusStep);
    syncLockDots();
    syncSampleEditor();

    k->effects.fxChangeCount.fetch_add (1, std::memory_order_relaxed);
    repaint();
}
