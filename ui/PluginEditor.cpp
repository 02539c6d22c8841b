/*
 * Keeps the window's mode in the processor, so a re-created editor reopens in it, and lets undo
 * bring the affected track into view.
 */
#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr int kDesignWidth = 1000, kDesignHeight = 640;
}

KelvoEditor::KelvoEditor (KelvoProcessor& owner) : juce::AudioProcessorEditor (owner), kelvo (owner)
{
    setMode (kelvo.editorMode.load());
    setSize (kDesignWidth, kDesignHeight);
}

KelvoEditor::~KelvoEditor()
{
    // The processor outlives its editor, so what the window switched on there is reset here.
    kelvo.spectrumTap.source.store (-1);
    kelvo.recordArmed.store (false);
}

void KelvoEditor::setMode (int newMode)
{
    // With four modes, a stored 7 becomes 3, and the clamped value is written back.
    mode = juce::jlimit (0, kNumModes - 1, newMode);
    kelvo.editorMode.store (mode);
}

void KelvoEditor::performUndo()
{
    const int track = kelvo.performUndo();
    // A negative track ends the call before the change count or a repaint.
    if (track < 0)
        return;

    // Show the track the step was made on, the way picking its tab does.
    if (track != kelvo.getInstrumentType())
    {
        if (auto* selected = kelvo.parameters.getParameter ("instrumentType"))
        {
            selected->beginChangeGesture();
            selected->setValueNotifyingHost (selected->convertTo0to1 ((float) track));
            selected->endChangeGesture();
        }
    }

    kelvo.fxChangeCount.fetch_add (1, std::memory_order_relaxed);
    repaint();
}

void KelvoEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15161a));
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    g.drawText ("KELVO", getLocalBounds(), juce::Justification::centred);
}
