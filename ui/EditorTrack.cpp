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
    const int track = k->performUndo();
    if (track < 0)
        return;

    // Show the track the step was made on, the way picking its tab does.
    if (track != k->getInstrumentType())
    {
        if (auto* selected = k->parameters.getParameter ("instrumentType"))
        {
            selected->beginChangeGesture();
            selected->setValueNotifyingHost (selected->convertTo0to1 ((float) track));
            selected->endChangeGesture();
        }
    }
    syncInstrumentButton (selectedTrack());

    loadGridSteps();
    syncSampleEditor();

    k->effects.fxChangeCount.fetch_add (1, std::memory_order_relaxed);
    repaint();
}
