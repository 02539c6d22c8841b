/*
 * Connects the child views to KelvoEditor: gestures go out through callbacks to the editor's
 * handlers, and views that need the selection, the playhead or the feedback ask for it through
 * getters. The getters read the editor's state when called, so an answer follows the selection of
 * that moment. Several controls share one handler or forward to another view's callback, which
 * keeps a gesture's effect the same wherever it starts. The functions hold the editor and some
 * controls by pointer or reference, so they must not be called once those are gone.
 */
#include "ui/PluginEditor.h"

// Every view's callbacks, installed once by the constructor before the window is first shown; none is replaced
// afterwards, so a view may count on its callbacks whenever it calls them. Each is a small function holding the
// editor (and, where the gesture needs it, a fixed page, direction, flag or control) that calls the editor's
// handler; the handlers live in the files of their concern. The order is the order of installation.
//
// A callback that forwards to another view's callback calls that callback's content at the time of the gesture.

void KelvoEditor::installCallbacks()
{
    // Preset selectors and menu
    presetButton.onClick = [this] { openPresetMenu(); };
    presetPrev.onClick = [this] { cyclePreset (-1); };
    presetNext.onClick = [this] { cyclePreset (+1); };
    presetMenu.onPick = [this] (int id) { presetPicked (id); };

    // Track tabs
    tabs.onSelect = [this] (int track)
    {
        // The same two steps, in the same order, that performUndo takes to show another track. The
        // master box reaches them too, through tabs.onSelect.
        setInstrument (track);
        updateSampleDisplay();
    };
    tabs.onRename = [this] (int track, const juce::String& text) { renameTrack (track, text); };
    tabs.onToggleMute = [this] (int track) { toggleMute (track); };
    tabs.onToggleSolo = [this] (int track) { toggleSolo (track); };

    // Knobs: the three drag callbacks of one knob, each handing the knob to its handler.
    const auto wireKnob = [this] (juce::Slider& knob)
    {
        // The capture refers to the slider that was passed in, not to this lambda's parameter, so
        // it stays valid after installCallbacks returns for as long as the slider exists.
        knob.onDragStart = [this, &knob] { knobDragStarted (knob); };
        knob.onValueChange = [this, &knob] { knobValueChanged (knob); };
        knob.onDragEnd = [this, &knob] { knobDragEnded (knob); };
    };

    // Track-panel switches and knobs, first group
    recordButton.onClick = [this] { recordClicked(); };
    // The button is passed along, so reverse and tape stop can share one handler that still knows
    // which was clicked.
    reverseButton.onClick = [this] { lockSwitchClicked (reverseButton); };
    wireKnob (looperKnob);
    wireKnob (sliceStretchKnob);
    tapeStopButton.onClick = [this] { lockSwitchClicked (tapeStopButton); };
    wireKnob (timbreKnob);

    // Sample selectors and synthesis
    sampleButton.onClick = [this] { showSampleList(); };
    samplePrev.onClick = [this] { cycleSample (-1); };
    sampleNext.onClick = [this] { cycleSample (+1); };
    synthButton.onClick = [this] { toggleSynthPage(); };
    synthPage.onMake = [this] (bool vary) { synthMake (vary); };
    synthPage.onPreview = [this] { synthPreview(); };
    synthPage.onSave = [this] { synthSave(); };
    synthPage.onUse = [this] { synthUse(); };
    synthPage.onCancel = [this] { closeSynth(); };
    synthPage.onKindChanged = [this] (int kind) { synthKindChanged (kind); };

    // Sample editor, first group, and the crop overlay
    sampleEditor.getPlayhead = [this] { return samplePlayhead(); };
    sampleEditor.onTrimStart = [this] { trimStarted(); };
    // A trim comes as three callbacks: start and end carry nothing, and this one brings the handle
    // with both positions.
    sampleEditor.onTrim = [this] (int handle, float start, float end) { trimChanged (handle, start, end); };
    sampleEditor.onTrimEnd = [this] { trimEnded(); };
    sampleEditor.onClick = [this] { showSampleList(); };
    // The track is looked up at the gesture, so this follows the tab selected then, not the one
    // selected at installation.
    sampleEditor.onLocate = [this] { locateSample (selectedTrack()); };
    sampleEditor.onScroll = [this] (float start) { scrollSampleView (start); };
    cropOverlay.onChange = [this] (double startSeconds) { auditionCrop (startSeconds); };
    // Both ways out of the crop end in finishCrop, which is told only whether the crop was
    // confirmed; the number passed here is dropped.
    cropOverlay.onConfirm = [this] (double) { finishCrop (true); };
    cropOverlay.onCancel = [this] { finishCrop (false); };

    // Step grid
    stepGrid.onStepDragged = [this] (int from, int to, bool copy) { moveStep (from, to, copy); };
    stepGrid.onStepToggled = [this] (int step, bool on) { toggleStep (step, on); };
    stepGrid.onVelocityChanged = [this] (int step, float velocity) { setStepVelocity (step, velocity); };
    stepGrid.onSubVelocityChanged = [this] (int step, int sub, float velocity)
    { setSubVelocity (step, sub, velocity); };
    stepGrid.onRatchetCycled = [this] (int step) { cycleRatchet (step); };
    stepGrid.onGateLengthChanged = [this] (int step, int length) { setGateLength (step, length); };
    stepGrid.onLengthChanged = [this] (int length) { setPatternLength (length); };
    // The selection travels as a bit mask of steps plus one primary step. An empty selection is
    // mask 0 with primary -1, which is what closing the browser sends below.
    stepGrid.onSelectionChanged = [this] (unsigned mask, int primary) { onSelectionChanged (mask, primary); };
    stepGrid.onNudge = [this] (int step, float delta) { nudgeSelection (step, delta); };
    stepGrid.onNudgeReset = [this] (int step) { resetNudge (step); };
    stepGrid.onStepPanChanged = [this] (int step, float pan) { setStepPan (step, pan); };
    stepGrid.onClickAway = [this] { clickAway(); };

    // Action bar, with one late grid callback among them
    actionBar.onClearPattern = [this] { clearPattern(); };
    actionBar.onToggleChromatic = [this] { toggleChromatic(); };
    stepGrid.onStepPitchChanged = [this] (int step, float semitones) { setStepPitch (step, semitones); };
    actionBar.onToggleFill = [this] { toggleFill(); };
    // The start callback carries no value and the amounts come through a callback of their own;
    // velocity scaling and random pan are split the same way.
    actionBar.onRandomVelocityStart = [this] { randomVelocityStart(); };
    actionBar.onRandomVelocityAmount = [this] (float amount) { randomVelocityAmount (amount); };
    actionBar.onScaleVelocityStart = [this] { scaleVelocityStart(); };
    actionBar.onScaleVelocity = [this] (float scale, float tilt) { scaleVelocity (scale, tilt); };
    actionBar.onRandomPanStart = [this] { randomPanStart(); };
    actionBar.onRandomPanAmount = [this] (float amount) { randomPanAmount (amount); };
    actionBar.onPanLaneShown = [this] (bool shown) { setPanLaneShown (shown); };
    actionBar.onClickAway = [this] { clickAway(); };

    // Browser, header and about screen
    browser.onPick = [this] (const juce::File& file) { useSampleFile (file, true); };
    browser.onClosed = [this] { onSelectionChanged (0, -1); };
    // filesDropped also takes a position, which the browser's callback does not supply, so 0, 0 is
    // passed.
    browser.onFilesDropped = [this] (const juce::StringArray& files) { filesDropped (files, 0, 0); };
    header.onClickAway = [this] { clickAway(); };
    header.onTitleClick = [this] { showAboutScreen(); };
    aboutScreen.onClose = [this] { closeAboutScreen(); };

    // Knobs of the track panel and the sends
    wireKnob (levelKnob);
    wireKnob (panKnob);
    wireKnob (driveKnob);
    wireKnob (delayKnob);
    wireKnob (reverbKnob);

    // STRETCH readout
    stretchKnob.onValueChange = [this] { syncSampleEditor(); };
    // This knob does not go through wireKnob: its drags have handlers of their own, and a value
    // change only synchronises the sample editor.
    stretchKnob.onDragStart = [this] { stretchDragStarted(); };
    stretchKnob.onDragEnd = [this] { stretchDragEnded(); };

    // Cycle box, envelope toggle and the sample area's views
    cycleBox.processor = kelvo();
    cycleBox.getTrack = [this] { return selectedTrack(); };
    // selectedSteps is cast to the unsigned mask form. The effects drawer further down gets the
    // same mask, but asks drawerPrimaryStep() for its primary step instead of reading focusStep.
    cycleBox.getSelection = [this] { return (unsigned) selectedSteps; };
    cycleBox.getPrimaryStep = [this] { return focusStep; };
    envToggle.onSelect = [this] (int half) { selectEnvelope (half); };
    envToggle.onEnable = [this] (int half, bool on) { enableEnvelope (half, on); };
    // Unlike the getters' answers, this pointer is read once, here. kelvo() can return null, and
    // the view is then handed a null processor.
    modeSquares.processor = kelvo();
    modeSquares.isChromatic = [this] { return chromaticOn (selectedTrack()); };
    modeSquares.onToggleChromatic = [this]
    {
        // Runs the action bar's own toggle, so both controls have the same effect; the test skips
        // the call if that callback is unset.
        if (actionBar.onToggleChromatic)
            actionBar.onToggleChromatic();
    };
    modeSquares.isSliceBlocked = [this] { return sliceBlocked(); };
    modeSquares.onChanged = [this] { playModeChanged(); };
    modeSquares.onSliceModeRequest = [this] (bool on) { requestSliceMode (on); };
    slicePrompt.onGenerateSlices = [this] (int track) { generateSlices (track); };
    slicePrompt.onReplaceSample = [this] (int track) { replaceSample (track); };
    slicePrompt.onLeaveSliceMode = [this] (int track) { leaveSliceMode (track); };
    infoStrip.onSlicesChanged = [this] { stripSlicesChanged(); };
    infoStrip.onBarsChanged = [this]
    {
        // The slices are rebuilt for the selected track before the editor is synchronised; the
        // other way round it would be synchronised to slices about to be replaced.
        resliceFromScratch (selectedTrack());
        syncSampleEditor();
    };
    infoStrip.onRepaintSample = [this] { sampleEditor.repaint(); };
    infoStrip.onResetSlices = [this] { resetSlices(); };
    sampleEditor.onZoom = [this] (float factor, float anchor) { zoomSampleView (factor, anchor); };
    sampleEditor.onPickSlice = [this] (int slice) { pickSlice (slice); };
    sampleEditor.onSlicesEdited = [this] { slicesEdited(); };
    sampleEditor.onAuditionSlice = [this] (int slice) { auditionSlice (slice); };
    stepGrid.onSliceLaneStep = [this] (int step, int lane, bool painting) { paintSliceLane (step, lane, painting); };
    stepGrid.onSelectionDragged = [this] (unsigned mask, int delta, bool copy) { moveSelection (mask, delta, copy); };
    stepGrid.onFollowSlice = [this] (int step) { followStepSlice (step); };
    sampleEditor.onSliceDrag = [this] (int slice, juce::Point<int> screenPos, int dropped)
    { dragSliceToGrid (slice, screenPos, dropped); };
    sampleEditor.onLoop = [this] (float start, float end) { setLoop (start, end); };

    // Lockable knobs, second group
    wireKnob (pitchKnob);
    wireKnob (hpKnob);
    wireKnob (lpKnob);
    wireKnob (attackKnob);
    wireKnob (decayKnob);
    wireKnob (shuffleKnob);

    // The editor's widgets
    backgroundCatcher.onClick = [this] { clickAway(); };
    // The clicked dot arrives as the argument, so the same function body serves all the dots and
    // none has to be captured.
    for (auto& dot : lockDots)
        dot.onClick = [this] (LockDot& clicked) { lockDotClicked (clicked); };
    cycleBox.onClearAutomation = [this] (bool all) { clearStepAutomation (all); };
    diceIcon.onClick = [this] { rollRandomPattern(); };
    // The flag picks the dice's target: false for the pattern word, true for the notes word.
    patternWord.onClick = [this] { chooseDiceTarget (false); };
    notesWord.onClick = [this] { chooseDiceTarget (true); };
    exportHandle.onClick = [this] { openExportMenu(); };
    undoButton.onClick = [this] { performUndo(); };
    fxDrawer.getSelection = [this] { return (unsigned) selectedSteps; };
    fxDrawer.getPrimaryStep = [this] { return drawerPrimaryStep(); };
    fxDrawer.onStepLocksChanged = [this]
    {
        // Locks edited in the drawer also show outside it, so the lock mask and the dots are
        // refreshed, with the same two calls performUndo makes after a step back.
        refreshPLockMask();
        syncLockDots();
    };
    // These arrows step through the tracks, not through the four effect pages.
    fxPrev.onClick = [this] { selectNeighbourTrack (-1); };
    fxNext.onClick = [this] { selectNeighbourTrack (+1); };
    // page is captured by value: the loop variable is gone by the time a name is clicked, and a
    // reference to it would dangle. The next loop does the same for the sends.
    for (int page = 0; page < 4; ++page)
        fxNames[page].onClick = [this, page] { fxNameClicked (page); };
    for (int page = 0; page < 4; ++page)
        pressOpens[page].onPress = [this, page] { sendPressed (page); };
    // Goes through the tab callback rather than calling setInstrument directly, so the sample
    // display is updated as well.
    masterBox.onSelectTrack = [this] (int track)
    {
        if (tabs.onSelect)
            tabs.onSelect (track);
    };
    masterBox.getFeedback = [this] { return masterFeedback(); };
    masterBox.onFeedbackChanged = [this] (float value) { setMasterFeedback (value); };
    // A press posts the selected track and a release posts a flag, each to its own mailbox of the
    // processor.
    auditionPad.onPress = [this] { auditionPressed(); };
    auditionPad.onRelease = [this] { auditionReleased(); };
    badge.onClick = [this]
    {
        if (header.onTitleClick)
            header.onTitleClick();
    };
    modePicker.onModeChanged = [this] (int chosen) { setMode (chosen); };
    // This callback returns a value, so the sample editor gets the result of interceptSamplePress
    // back.
    sampleEditor.interceptClick = [this] { return interceptSamplePress(); };

    // The OUTPUT knob of the master volume
    outputKnob.onDragStart = [this] { outputDragStarted(); };
    // The output knob has three handlers of its own, so its drags bypass the shared ones that
    // wireKnob installs.
    outputKnob.onValueChange = [this] { outputValueChanged(); };
    outputKnob.onDragEnd = [this] { outputDragEnded(); };
}
