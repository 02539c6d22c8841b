#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "state/PresetFiles.h"
#include "ui/RepaintWatch.h"

// Construction and teardown of the window. The members build themselves in declaration order; the constructor
// then configures and wires them, restores the mode and sizes the window from the stored width.

namespace
{
// Hover tips: the resynthesis switch, RECORD, SYNTHESIZE, undo, the dice in slice mode.
const char* const kTipLines[KelvoEditor::kNumTips][5] = {
    { "Rebuilds the current sample from its spectrum,", "so it can be reshaped with the controls below.",
      "While it's on, STRETCH becomes LENGTH, which", "keeps the attack intact and is higher quality",
      "than STRETCH." },
    { "With RECORD on and the sequencer playing,", "turning a knob or dragging a trim handle",
      "records that action onto the step that's playing." },
    { "You can generate a new sound for this track", "from oscillators, noise and envelopes. Try one,",
      "tweak it, and save the ones you like to your library." },
    { "Undo (Cmd+Z)" },
    { "Creates a new pattern from the current loop's slices.", "If patterns are sounding loose, try lowering the SENS",
      "percentage before clicking the dice: fewer slices", "can result in tighter patterns. To quantize,",
      "drag TIGHT to 100%." },
};
} // namespace

KelvoEditor::KelvoEditor (KelvoProcessor& processorToEdit, std::unique_ptr<FrameSource> frames)
        : juce::AudioProcessorEditor (processorToEdit),
          animFrames (frames != nullptr ? std::move (frames) : std::make_unique<VBlankFrameSource>()),
          owner (processorToEdit)
{
    std::fill (std::begin (currentSlice), std::end (currentSlice), -1);

    OrvaneLookAndFeel::createSharedTypefaces();
    setLookAndFeel (&lookAndFeel);
    // The backdrop covers every pixel, so whatever holds the window need not paint under it.
    setOpaque (true);
    content.setLookAndFeel (&lookAndFeel);

    presetName = kelvo() != nullptr ? kelvo()->getStateProperty (kPresetNameKey).toString() : juce::String();
    presetButton.setButtonText (PresetFiles::label (presetName, true));

    buildControls();
    badge.prepareImages();
    installCallbacks();
    exportMenu.processor = kelvo();

    tabs.hint = &tabHint;
    syncInstrumentButton (selectedTrack());
    for (int i = 0; i < kNumTips; ++i)
        for (const char* line : kTipLines[i])
            if (line != nullptr)
                tips[i].lines.add (line);

    if (auto* k = kelvo())
    {
        // No trigger flash for hits played before the window opened.
        for (int t = 0; t < 8; ++t)
            lastTriggerCounts[t] = k->readouts.triggerCount[t].load (std::memory_order_relaxed);

        updateSampleDisplay();
        loadGridSteps();
        shuffleAttachment = std::make_unique<SliderAttachment> (k->parameters, "shuffle", shuffleKnob);
        // The effects drawer and the info strip show and edit the processor's own records.
        fxDrawer.processor = k;
        infoStrip.processor = k;
        resynthBox.processor = k;
        // The mixer edits the processor's parameters and master EQ.
        masterBox.processor = k;
        // OUTPUT follows the master volume; its label reads the level in dB while the master fader moves.
        outputAttachment = std::make_unique<SliderAttachment> (k->parameters, "masterVolume", outputKnob);
    }
    updateOutputLabel (false);
    updatePitchAttachment (selectedTrack());
    // LEVEL's arc starts at 0 dB, which only the attached range can place.
    levelKnob.getProperties().set ("bipolar", levelKnob.valueToProportionOfLength (0.0));
    updateHpLabel (false);
    updateLpLabel (false);
    updateShuffleLabel (false);
    updateAttackLabel (false);
    updateDecayLabel (false);
    scanUserSamples();
    syncSlotStatus();
    syncSampleEditor();

    restoreMode();
    fillHoverList();

    addAndMakeVisible (content);
    setWantsKeyboardFocus (true);
    addAndMakeVisible (resizeCorner);
    content.addMouseListener (this, true);
    addMouseListener (&userInputWatch, true);

    // Counts what the window asks to have drawn, so that a window at rest can doze, and what changes in the
    // state, so that the undo watch looks only after a change.
    setCachedComponentImage (new RepaintWatch (*this));
    stateChanges = std::make_unique<StateChangeCount> (processorToEdit);
    startTimer (kTimerMs);
    animFrames->start (*this, [this] (double frameMs) { animate (frameMs); });

    sizeFromState();
}

KelvoEditor::~KelvoEditor()
{
    // The poll must not run into members that are going.
    stopTimer();
    // Hosts destroy the editor when its window closes: an open synthesis page ends as CANCEL does.
    closeSynth();

    if (auto* k = kelvo())
    {
        // A recipe render held back by a knob drag proceeds; the analysers' tap and recording stop.
        k->slots.holdRenders.store (false);
        k->slots.renderWake.signal();
        k->mailboxes.spectrumTap.source.store (-1);
        k->mailboxes.recordArmed.store (false);
    }
    content.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
    removeMouseListener (&userInputWatch);
}

KelvoProcessor* KelvoEditor::kelvo() const { return dynamic_cast<KelvoProcessor*> (&processor); }

void KelvoEditor::restoreMode()
{
    const int stored = kelvo() != nullptr ? kelvo()->editorMode.load() : 0;
    mode = juce::jlimit (0, kNumModes - 1, stored);
    modePicker.current = mode;
    if (stored > 0)
    {
        // A re-opened window shows its drawer open at once, without sliding.
        lastMode = mode;
        drawerAmount = 1.0f;
    }
    else
    {
        drawerAmount = 0.0f;
    }
}

void KelvoEditor::fillHoverList()
{
    juce::Component* const hovered[] = {
        &monoButton,  &recordButton,   &reverseButton,    &sampleButton, &samplePrev,  &sampleNext,  &presetButton,
        &presetPrev,  &presetNext,     &pitchKnob,        &attackKnob,   &decayKnob,   &hpKnob,      &lpKnob,
        &shuffleKnob, &delayKnob,      &reverbKnob,       &driveKnob,    &levelKnob,   &panKnob,     &timbreKnob,
        &looperKnob,  &tapeStopButton, &sliceStretchKnob, &stretchKnob,  &phaseButton, &eqButton,    &auditionPad,
        &undoButton,  &exportHandle,   &diceIcon,         &patternWord,  &notesWord,   &synthButton,
    };
    tracked.clear();
    const auto track = [this] (juce::Component& c)
    {
        c.getProperties().set ("hover", 0.0);
        tracked.push_back ({ &c, 0.0f });
    };
    for (auto* c : hovered)
        track (*c);
    for (auto& dot : lockDots)
        track (dot);
}

void KelvoEditor::sizeFromState()
{
    int width = kDefaultWidth;
    if (auto* k = kelvo())
    {
        const auto stored = k->getStateProperty (kEditorWidthKey);
        if (! stored.isVoid())
            width = (int) stored;
    }
    width = juce::jlimit (kMinWidth, kMaxWidth, width);
    setSize (width, constrainer.heightFor (width));
}
