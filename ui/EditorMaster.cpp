#include "ui/PluginEditor.h"
#include <cmath>

#include "processor/PluginProcessor.h"
#include "ui/ParameterGesture.h"

// The master box's answers, the effect names and the send presses that choose the effects page, the drawer's
// track arrows, the OUTPUT knob's label and the level meter.

namespace
{
constexpr juce::uint32 kLiveOutputColour = 0xffedddbc, kRestingOutputColour = 0xd1dddddd;
} // namespace

// Lights the chosen page's name; with no page chosen the drawer keeps its page while the animation slides it shut.
void KelvoEditor::showFxPage (int page)
{
    fxPage = page;
    for (auto& name : fxNames)
    {
        name.selected = name.page == page;
        name.repaint();
    }
    if (page >= 0)
    {
        fxDrawer.page = page;
        fxDrawer.repaint();
    }
}

void KelvoEditor::fxNameClicked (int page) { showFxPage (page == fxPage ? -1 : page); }

void KelvoEditor::sendPressed (int page) { showFxPage (page); }

void KelvoEditor::selectNeighbourTrack (int direction)
{
    if (! tabs.onSelect)
        return;
    const auto& order = InstrumentTabs::kOrder;
    const int count = (int) order.size();
    const int selected = selectedTrack();
    int at = 0;
    while (at < count && order[(size_t) at] != selected)
        ++at;
    tabs.onSelect (order[(size_t) (((at + direction) % count + count) % count)]);
}

float KelvoEditor::masterFeedback()
{
    auto* k = kelvo();
    if (k == nullptr)
        return 0.0f;
    int step = focusStep;
    if (step < 0)
        step = k->readouts.playStep[selectedTrack()].load (std::memory_order_relaxed);
    if (step >= 0 && step < KelvoProcessor::kNumSteps)
    {
        const float locked = k->pattern.plFdbk[step].load (std::memory_order_relaxed);
        if (! std::isnan (locked))
            return locked;
    }
    return rawParameter (k->parameters, "masterFdbk");
}

void KelvoEditor::setMasterFeedback (float value)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    if (selectedSteps != 0)
    {
        // With steps selected the feedback becomes a lock on each of them; the setting itself stays.
        for (int step = 0; step < KelvoProcessor::kNumSteps; ++step)
            if ((selectedSteps >> step) & 1u)
                k->pattern.plFdbk[step].store (value, std::memory_order_relaxed);
        refreshPLockMask();
        syncLockDots();
    }
    else
    {
        setParameterWithGesture (k->parameters, "masterFdbk", value);
    }
    masterBox.repaint();
}

void KelvoEditor::updateOutputLabel (bool live)
{
    if (live)
    {
        const int db = (int) std::lround (outputKnob.getValue());
        outputLabel.setText ((db >= 1 ? "+" : "") + juce::String (db), juce::dontSendNotification);
        outputLabel.setColour (juce::Label::textColourId, juce::Colour (kLiveOutputColour));
    }
    else
    {
        outputLabel.setText ("MASTER", juce::dontSendNotification);
        outputLabel.setColour (juce::Label::textColourId, juce::Colour (kRestingOutputColour));
    }
}

void KelvoEditor::outputDragStarted()
{
    outputLive = true;
    updateOutputLabel (true);
}

void KelvoEditor::outputValueChanged()
{
    if (outputLive)
        updateOutputLabel (true);
}

void KelvoEditor::outputDragEnded()
{
    outputLive = false;
    updateOutputLabel (false);
}

void KelvoEditor::updateLevelMeter()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    // The meter lights nine segments: it repaints only when the lit count changes.
    const float level = juce::jlimit (0.0f, 1.0f, k->readouts.outputPeak.load (std::memory_order_relaxed));
    if (LevelMeter::litSegments (level) != LevelMeter::litSegments (levelMeter.level))
        levelMeter.repaint();
    levelMeter.level = level;
}
