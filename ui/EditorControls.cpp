/*
 * Gives the track panel's widgets their starting state and nests them under their parents, once,
 * while the window is being constructed. Small helpers apply the settings a kind of control has in
 * common, then buildControls adjusts the exceptions, so a later call on the same widget overrides
 * an earlier one. The send controls and three lock dots end up in the drawer's pages, and the
 * stacking pass at the end leaves them there. No parameter is touched: the constructor makes its
 * slider attachments afterwards.
 */
#include "ui/PluginEditor.h"
#include <tuple>

// The track panel's controls: what the constructor sets on each knob, button, label and small widget (text,
// component ID, properties, slider style, parent and start visibility), and the order in which the views are
// added, which is the window's z-order from back to front.

namespace
{
constexpr int kReadoutDragPixels = 250; // a full sweep of the ATTACK, DECAY and STRETCH readouts

// Safe to call again on the same slider, because it sets the style and the text box anew. Drag
// sensitivity is the exception: it is written for word readouts and left as it was for dials.
void setUpSlider (juce::Slider& knob, bool wordReadout)
{
    // A dial answers to vertical movement only. A word readout adds both directions, so dragging
    // right or up raises the value.
    knob.setSliderStyle (wordReadout ? juce::Slider::RotaryHorizontalVerticalDrag : juce::Slider::RotaryVerticalDrag);
    // Pixels for the whole travel: at 250, a drag of 50 pixels covers a fifth of it.
    if (wordReadout)
        knob.setMouseDragSensitivity (kReadoutDragPixels);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
}

// With toggles true a click flips and keeps the button's on/off state, as for RECORD; with false
// the button only reports the click, as the arrows do.
void setUpButton (juce::TextButton& button, const juce::String& text, const char* componentID, bool toggles)
{
    button.setButtonText (text);
    button.setComponentID (componentID);
    button.setClickingTogglesState (toggles);
}
} // namespace

// Adds a dial and its label to parent. The knob is made visible whatever labelShown says, so a
// caller that wants it hidden must hide it after this call, as is done for LOOPER, the slice
// STRETCH and TIMBRE.
void KelvoEditor::buildKnob (juce::Slider& knob, juce::Label& label, const char* text, float fontSize, bool labelShown,
                             juce::Component& parent)
{
    setUpSlider (knob, false);
    knob.setVisible (true);
    parent.addChildComponent (knob);
    label.setFont (OrvaneLookAndFeel::rubikFont (fontSize));
    label.setJustificationType (juce::Justification::centred);
    label.setText (text, juce::dontSendNotification);
    label.setVisible (labelShown);
    parent.addChildComponent (label);
}

void KelvoEditor::buildControls()
{
    const juce::Colour rest (OrvaneLookAndFeel::Palette::labelRest);

    // Knobs, in the order of their members. The send knobs move into the effects layer below, where the effect
    // names stand in for their labels.
    buildKnob (levelKnob, levelLabel, "LEVEL", 10.0f, true, content);
    buildKnob (panKnob, panLabel, "PAN", 10.0f, true, content);
    // The property is the point of the knob's travel where its arc starts, as a proportion: 0.5 is
    // the middle. LEVEL gets its own in the constructor, since its 0 dB point depends on a range
    // that is not attached yet.
    panKnob.getProperties().set ("bipolar", 0.5);
    buildKnob (driveKnob, driveLabel, "DRIVE", 9.0f, false, content);
    buildKnob (delayKnob, delayLabel, "DELAY", 9.0f, false, content);
    buildKnob (reverbKnob, reverbLabel, "REVERB", 9.0f, false, content);
    buildKnob (pitchKnob, pitchLabel, "PITCH", 10.0f, true, content);
    pitchKnob.getProperties().set ("bipolar", 0.5);
    buildKnob (hpKnob, hpLabel, "HP", 10.0f, true, content);
    buildKnob (lpKnob, lpLabel, "LP", 10.0f, true, content);
    lpKnob.getProperties().set ("fromEnd", true);
    buildKnob (shuffleKnob, shuffleLabel, "SHUFFLE", 10.0f, true, content);
    buildKnob (attackKnob, attackLabel, "ATTACK", 10.0f, false, content);
    // Replaces the dial style that buildKnob has just set, so it must come second; the other way
    // round ATTACK would end up as a plain dial. DECAY follows the same order.
    setUpSlider (attackKnob, true);
    attackKnob.getProperties().set ("word", "ATTACK");
    buildKnob (decayKnob, decayLabel, "DECAY", 10.0f, false, content);
    setUpSlider (decayKnob, true);
    decayKnob.getProperties().set ("word", "DECAY");
    decayKnob.getProperties().set ("fromEnd", true);
    setUpSlider (stretchKnob, true);
    stretchKnob.getProperties().set ("word", "STRETCH");
    // STRETCH has no label to pass to buildKnob, so it is styled and added to the content by hand.
    content.addAndMakeVisible (stretchKnob);
    buildKnob (looperKnob, looperLabel, "LOOPER", 10.0f, false, content);
    looperKnob.setVisible (false);
    buildKnob (sliceStretchKnob, sliceStretchLabel, "STRETCH", 10.0f, false, content);
    sliceStretchKnob.setVisible (false);
    buildKnob (timbreKnob, timbreLabel, "TIMBRE", 10.0f, false, content);
    timbreKnob.setVisible (false);
    timbreKnob.getProperties().set ("bipolar", 0.5);
    for (auto* label : { &pitchLabel, &hpLabel, &lpLabel, &shuffleLabel, &attackLabel, &decayLabel, &timbreLabel,
                         &looperLabel, &sliceStretchLabel })
        label->setColour (juce::Label::textColourId, rest);

    // Switches
    setUpButton (presetPrev, "<", "arrowSmall", false);
    // Passes the button its own text back, because the constructor has already put the preset's
    // name there; a literal here would wipe it.
    setUpButton (presetButton, presetButton.getButtonText(), "preset", false);
    setUpButton (presetNext, ">", "arrowSmall", false);
    setUpButton (recordButton, "RECORD", "recText", true);
    setUpButton (monoButton, "MONO", "monoText", true);
    setUpButton (reverseButton, "REV", "roundToggle", true);
    setUpButton (tapeStopButton, "TAPE STOP", "roundToggle", true);
    tapeStopButton.getProperties().set ("glyph", "tape");
    setUpButton (eqButton, "EQ", "roundSwitch", true);
    setUpButton (sampleButton, {}, "sampleDisplay", false);
    setUpButton (samplePrev, "<", "arrow", false);
    setUpButton (sampleNext, ">", "arrow", false);
    for (auto [label, text, size] : { std::tuple<juce::Label*, const char*, float> { &reverseLabel, "REV", 10.0f },
                                      { &tapeStopLabel, "TAPE STOP", 10.0f },
                                      { &eqLabel, "EQ", 9.0f } })
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (OrvaneLookAndFeel::rubikFont (size));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, rest);
    }

    // The drawer: a clip (added to the content in its place in the z-order), a sliding layer and its three pages
    drawerClip.addAndMakeVisible (drawerLayer);
    drawerClip.setInterceptsMouseClicks (false, true); // it spans the header and the tabs: only its pages take presses
    for (auto* layer : { &effectsLayer, &resynthLayer, &masterLayer })
    {
        drawerLayer.addChildComponent (layer);
        layer->setInterceptsMouseClicks (false, true); // a page spans the header too: presses there pass through
    }

    // Lock dots: dot k carries lane k; DELAY's and REVERB's sit in the effects layer, feedback's in the master layer.
    for (int k = 0; k < kNumLockDots; ++k)
    {
        lockDots[k].lane = k;
        lockDots[k].getProperties().set ("hover", 0.0);
    }
    constexpr int kDelayDot = 8, kFeedbackDot = 10, kReverbDot = 11;

    deletePill.setText ("DELETE AUTOMATION?", juce::dontSendNotification);
    deletePill.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
    deletePill.setColour (juce::Label::textColourId, juce::Colour (OrvaneLookAndFeel::Palette::amber));
    deletePill.setJustificationType (juce::Justification::centred);
    // Presses go through the pill to whatever lies beneath it.
    deletePill.setInterceptsMouseClicks (false, false);

    // Effects layer: names over the sends (each drawing its control's hidden label), header and arrows, drawer.
    juce::Label* const sendLabels[] = { &delayLabel, &reverbLabel, &driveLabel, &eqLabel };
    const char* const names[] = { "DELAY", "REVERB", "DRIVE", "EQ" };
    // The page number ties four things together: page 1 is the name "REVERB", reverbLabel,
    // fxNames[1] and pressOpens[1], which listens to reverbKnob below. Reordering one list means
    // reordering all of them.
    for (int page = 0; page < 4; ++page)
    {
        fxNames[page].page = page;
        fxNames[page].label = sendLabels[page];
        fxNames[page].setTitle (names[page]);
        pressOpens[page].page = page;
    }
    fxNames[0].selected = true; // the DELAY page is chosen until the names say otherwise
    // Listeners get the mouse events in addition to the control, which still turns or toggles as
    // usual.
    delayKnob.addMouseListener (&pressOpens[0], false);
    reverbKnob.addMouseListener (&pressOpens[1], false);
    driveKnob.addMouseListener (&pressOpens[2], false);
    eqButton.addMouseListener (&pressOpens[3], false);
    // A component has one parent, so adding the send knobs and labels here takes them out of the
    // content, where buildKnob put them.
    for (auto* c : std::initializer_list<juce::Component*> { &delayKnob, &delayLabel, &reverbKnob, &reverbLabel,
                                                             &driveKnob, &driveLabel, &eqButton, &eqLabel,
                                                             &lockDots[kDelayDot], &lockDots[kReverbDot] })
        effectsLayer.addChildComponent (c);
    // The three knobs were made visible by buildKnob, but setUpButton leaves visibility alone.
    eqButton.setVisible (true);
    effectsLayer.addAndMakeVisible (fxHeader);
    fxPrev.pointsLeft = true;
    effectsLayer.addAndMakeVisible (fxPrev);
    effectsLayer.addAndMakeVisible (fxNext);
    for (auto& name : fxNames)
        effectsLayer.addAndMakeVisible (name);
    effectsLayer.addChildComponent (fxDrawer);
    resynthLayer.addAndMakeVisible (resynthBox);
    masterLayer.addAndMakeVisible (masterBox);
    masterLayer.addChildComponent (lockDots[kFeedbackDot]);
    masterBox.setTabOrder (InstrumentTabs::kOrder);

    // Small widgets and their fixed texts
    patternWord.text = "PATTERN";
    notesWord.text = "NOTES";
    exportHint.text = "EXPORT LOOPS";
    exportHint.source = &exportHandle;
    diceHint.text = "RANDOM PATTERN";
    diceHint.fontSize = 10.0f;
    diceHint.source = &diceIcon;
    synthHint.text = "SYNTHESIZE";
    synthHint.fontSize = 10.0f;
    synthHint.justification = juce::Justification::centredLeft;
    synthHint.source = &synthButton;
    auditionPad.setTitle ("Audition");
    // Only the holder goes into the content; modeSquares is its child and shares its depth and
    // visibility.
    squaresHolder.addAndMakeVisible (modeSquares);

    addChildrenInOrder();
}

void KelvoEditor::addChildrenInOrder()
{
    content.addAndMakeVisible (backgroundCatcher);
    // The content already holds the knobs added by buildKnob. Without this step the catcher would
    // lie in front of them and could take their presses.
    backgroundCatcher.toBack();

    // Shown unless listed as hidden below; later additions lie in front.
    juce::Component* const shown[] = {
        &tabs,         &monoButton,   &recordButton, &reverseButton, &sampleButton, &samplePrev,    &sampleNext,
        &synthHint,    &sampleEditor, &stepGrid,     &actionBar,     &header,       &presetButton,  &presetPrev,
        &presetNext,   &levelKnob,    &levelLabel,   &panKnob,       &panLabel,     &pitchKnob,     &hpKnob,
        &lpKnob,       &shuffleKnob,  &attackKnob,   &decayKnob,     &pitchLabel,   &hpLabel,       &lpLabel,
        &shuffleLabel, &reverseLabel, &stretchKnob,  &phaseButton,   &envToggle,    &squaresHolder, &infoStrip,
        &diceIcon,     &diceHint,     &exportHandle, &undoButton,    &exportHint,   &levelMeter,    &drawerClip,
        &modePicker,   &auditionPad,  &badge,
    };
    // Only sets the flag; the adding comes below and does not change it. A new view therefore
    // needs an entry in both places, and one missing here keeps its earlier state: looperKnob and
    // attackLabel stay hidden.
    for (auto* c : shown)
        c->setVisible (true);

    // Adding a child the content already holds does nothing, not even to its depth. Knobs and
    // labels from buildKnob thus keep their place near the back: pitchKnob stays behind tabs
    // although its row comes later, and moving that row changes nothing.
    const auto add = [this] (juce::Component& c) { content.addChildComponent (c); };
    add (tabs);
    add (tabHint);
    add (monoButton);
    add (recordButton);
    add (reverseButton);
    add (sliceStretchKnob);
    add (sliceStretchLabel);
    add (looperKnob);
    add (tapeStopButton);
    add (looperLabel);
    add (tapeStopLabel);
    add (timbreKnob);
    add (timbreLabel);
    add (sampleButton);
    add (samplePrev);
    add (sampleNext);
    add (synthButton);
    for (auto& tip : tips)
        add (tip);
    add (synthHint);
    add (synthPage);
    add (sampleEditor);
    add (stepGrid);
    add (actionBar);
    add (browser);
    add (header);
    add (presetMenu);
    add (exportMenu);
    // Lifts RECORD over everything added so far, the header included; what is newly added after
    // this still lands in front of it. The false leaves the keyboard focus alone.
    recordButton.toFront (false);
    for (auto* c : std::initializer_list<juce::Component*> {
             &presetButton, &presetPrev, &presetNext,   &levelKnob,     &levelLabel, &panKnob,      &panLabel,
             &pitchKnob,    &hpKnob,     &lpKnob,       &shuffleKnob,   &attackKnob, &decayKnob,    &pitchLabel,
             &hpLabel,      &lpLabel,    &shuffleLabel, &attackLabel,   &decayLabel, &reverseLabel, &stretchKnob,
             &phaseButton,  &envToggle,  &cycleBox,     &squaresHolder, &infoStrip,  &slicePrompt })
        add (*c);
    // Dots 8, 10 and 11 already sit in the drawer's pages. Without the parent check they would be
    // pulled out of them into the content.
    for (auto& dot : lockDots)
        if (dot.getParentComponent() == nullptr)
            add (dot);
    // The drawer comes after the panel's controls and lock dots, so an open page covers them,
    // while modePicker, auditionPad and badge come later still and stay in front of it.
    for (auto* c : std::initializer_list<juce::Component*> {
             &deletePill, &diceIcon, &diceHint, &patternWord, &notesWord, &exportHandle, &undoButton, &exportHint,
             &levelMeter, &drawerClip, &modePicker, &auditionPad, &badge })
        add (*c);
}
