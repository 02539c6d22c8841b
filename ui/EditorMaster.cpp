#include "ui/PluginEditor.h"

// The master box's answers, the effect names and the send presses that choose the effects page, the drawer's
// track arrows, the OUTPUT knob's label and the level meter.

// Chooses the effects page (-1: none, and the drawer slides shut still holding its page) and lights its name.
static void showFxPage (KelvoEditor& e, int page)
{
    e.fxPage = page;
    for (auto& name : e.fxNames)
    {
        name.selected = name.page == page;
        name.repaint();
    }
    if (page >= 0)
    {
        e.fxDrawer.page = page;
        e.fxDrawer.repaint();
    }
}

void KelvoEditor::fxNameClicked (int page) { showFxPage (*this, page == fxPage ? -1 : page); }

void KelvoEditor::sendPressed (int page) { showFxPage (*this, page); }

void KelvoEditor::selectNeighbourTrack (int direction)
{
    if (! tabs.onSelect)
        return;
    const auto& order = InstrumentTabs::kOrder;
    const int count = (int) order.size();
    const int at = (int) (std::find (order.begin(), order.end(), selectedTrack()) - order.begin());
    tabs.onSelect (order[(size_t) (((at + direction) % count + count) % count)]);
}

float KelvoEditor::masterFeedback()
{
    // Not built yet: the focused or playing step's feedback lock, else "masterFdbk"
    return 0.0f;
}

void KelvoEditor::setMasterFeedback (float)
{
    // Not built yet: writes the selected steps' feedback locks, else sets "masterFdbk"
}

void KelvoEditor::updateOutputLabel (bool live)
{
    if (! live)
    {
        outputLabel.setText ("MASTER", juce::dontSendNotification);
        outputLabel.setColour (juce::Label::textColourId, juce::Colour (OrvaneLookAndFeel::Palette::labelRest));
        return;
    }
    const int db = juce::roundToInt (outputKnob.getValue());
    outputLabel.setText ((db >= 1 ? "+" : "") + juce::String (db), juce::dontSendNotification);
    outputLabel.setColour (juce::Label::textColourId, juce::Colour (OrvaneLookAndFeel::Palette::labelLive));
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
    const auto lit = [] (float v) { return (int) (9.0f * v + 0.0001f); };
    if (lit (level) != lit (levelMeter.level))
        levelMeter.repaint();
    levelMeter.level = level;
}
