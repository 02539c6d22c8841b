#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "ui/ParameterGesture.h"

// Track selection and the tabs: the selected track pushed into every view, the tabs' rename, mute and
// solo, and the dimming of the track's controls while the selected track is silenced.

void KelvoEditor::setInstrument (int track)
{
    auto* k = kelvo();
    if (k != nullptr)
        setParameterWithGesture (k->parameters, "instrumentType", (float) track);
    syncInstrumentButton (track);

    actionBar.fillLit = k != nullptr && k->isFillOn (track);
    actionBar.repaint();
    updateSampleDisplay();

    // A new track starts with no step selection; the grid hears of it without a selection callback.
    focusStep = -1;
    selectedSteps = 0;
    stepGrid.selection = {};
    stepGrid.repaint();
    cycleBox.setVisible (false);

    // Rebuilds the track's attachments, once.
    reconnectPLockKnobs();
    refreshPLockMask();
    refreshTimingData();
    loadGridSteps();
}

void KelvoEditor::renameTrack (int track, const juce::String& text)
{
    lastUserInputMs = juce::Time::getMillisecondCounterHiRes();
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const juce::Identifier property ("slotName" + juce::String (track));
    const auto name = text.trim();
    // Only the user tracks take a name; the others keep their fixed names whatever was stored.
    if (track > 5 && name.isNotEmpty() && name != KelvoProcessor::defaultSlotName (track))
        k->setStateProperty (property, name);
    else
        k->removeStateProperty (property);
}

void KelvoEditor::toggleMute (int track)
{
    if (auto* k = kelvo())
    {
        const juce::String id = "mute" + juce::String (track);
        setParameterWithGesture (k->parameters, id, rawParameter (k->parameters, id) > 0.5f ? 0.0f : 1.0f);
    }
}

void KelvoEditor::toggleSolo (int track)
{
    if (auto* k = kelvo())
    {
        const juce::String id = "solo" + juce::String (track);
        setParameterWithGesture (k->parameters, id, rawParameter (k->parameters, id) > 0.5f ? 0.0f : 1.0f);
    }
    masterBox.repaint(); // its faders show which tracks are silenced
}

void KelvoEditor::applyMuteDim()
{
    auto region = trackPanel.isEmpty()       ? sequencerPanel
                  : sequencerPanel.isEmpty() ? trackPanel
                                             : trackPanel.getUnion (sequencerPanel);
    const juce::Rectangle<int> r ((int) std::nearbyint (region.getX()), (int) std::nearbyint (region.getY()),
                                  (int) std::nearbyint (region.getWidth()), (int) std::nearbyint (region.getHeight()));
    const float opacity = (float) juce::jlimit (0, 255, juce::roundToInt (muteDim * 255.0f)) / 255.0f;

    // What stays at full opacity however silent the track is: the header and its controls, the tabs, the
    // background, the pill and the full-size overlays; REV and its label follow the dim on their own below.
    const juce::Component* const kept[] = {
        &header,     &levelMeter,  &undoButton, &exportHandle,      &exportHint,  &presetButton,  &presetPrev,
        &presetNext, &tabs,        &tabHint,    &backgroundCatcher, &deletePill,  &reverseButton, &reverseLabel,
        &browser,    &slicePrompt, &presetMenu, &exportMenu,        &cropOverlay, &aboutScreen,
    };
    const auto setOpacity = [opacity] (juce::Component& c)
    {
        if (c.getAlpha() != opacity)
            c.setAlpha (opacity);
    };
    for (auto* child : content.getChildren())
    {
        if (std::find (std::begin (kept), std::end (kept), child) != std::end (kept))
            continue;
        const auto bounds = child->getBounds();
        if (! bounds.isEmpty() && ! r.isEmpty() && bounds.intersects (r))
            setOpacity (*child);
    }
    setOpacity (reverseButton);
    setOpacity (reverseLabel);
}
