/*
 * Places the editor's components for the current window size. resized() gives the content its
 * fixed size and a scaling transform, sets the controls' bounds and the panel rectangles, then
 * lets placeKnobRow or placeSliceKnobRow fill the knob row, as sliceKnobRow decides. placeLockDots
 * reads bounds already set, so it has to run after the row is placed. setFxHeader builds the track
 * title and can also run alone, since it touches only the header's text.
 */
#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"

// The window's size and the fixed design's bounds. The window scales one 600 x 520 design; every control sits at
// fixed design coordinates, so all the numbers below are design units.

namespace
{
using Box = juce::Rectangle<int>;

// The knob row's controls at rest (slice knob row off): knob or button, then label.
struct KnobPlace
{
    Box control, label;
};
constexpr int kRowY = 267, kLabelY = 304, kKnobSize = 34, kLabelHeight = 14;

// The slice knob row: nine cells from x 12 to 482, seven wide ones and the narrower PAN and LEVEL.
constexpr float kWideCell = 55.952385f, kNarrowCell = 39.166668f;
// The cells fill knobRowPanel exactly: 7 * 55.95 + 2 * 39.17 = 470, the panel's width. A changed
// cell width has to be made up by the others.
constexpr float kSliceRowLeft = 12.0f;
constexpr int kSmallKnob = 24;

// A lock dot sits by the top right of its control.
Box dotBeside (const juce::Component& control) { return { control.getRight() - 9, control.getY() - 3, 12, 12 }; }
} // namespace

void KelvoEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    hasSize = w > 0;
    // Only a width within the limits is stored, so a passing size outside them does not replace
    // the remembered one.
    if (auto* k = kelvo(); k != nullptr && w >= kMinWidth && w <= kMaxWidth)
        k->setStateProperty (kEditorWidthKey, w);

    content.setBounds (0, 0, kDesignWidth, kDesignHeight);
    // Each axis has its own factor. A 900 x 780 window gives 1.5 on both; another shape would
    // stretch the design unevenly.
    content.setTransform (
        juce::AffineTransform::scale ((float) w / (float) kDesignWidth, (float) h / (float) kDesignHeight));
    // The corner and the about screen use the real window size, not design units, so the 18 here
    // does not grow with the window.
    resizeCorner.setBounds (w - 18, h - 18, 18, 18);
    aboutScreen.setBounds (0, 0, w, h);

    // Fixed bounds
    for (auto* full : std::initializer_list<juce::Component*> { &backgroundCatcher, &browser, &presetMenu, &exportMenu,
                                                                &cropOverlay })
        full->setBounds (0, 0, kDesignWidth, kDesignHeight);
    header.setBounds (0, 0, kDesignWidth, 32);
    levelMeter.setBounds (100, 14, 48, 4);
    presetPrev.setBounds (310, 4, 18, 24);
    presetButton.setBounds (328, 4, 128, 24);
    presetNext.setBounds (456, 4, 18, 24);
    exportHandle.setBounds (574, 6, 20, 20);
    undoButton.setBounds (276, 6, 20, 20);
    exportHint.setBounds (424, 6, 140, 20);
    tabs.setBounds (6, 34, 588, 16);
    samplePrev.setBounds (10, 50, 18, 22);
    sampleButton.setBounds (28, 50, 132, 22);
    sampleNext.setBounds (160, 50, 18, 22);
    synthButton.setBounds (192, 50, 22, 22);
    synthHint.setBounds (synthButton.getRight() + 3, 50, 90, 22);
    sampleEditor.setBounds (10, 72, 472, 116);
    badge.setBounds (517, 252, 76, 76);
    modePicker.setBounds (508, 72, 82, 96);
    const auto picker = modePicker.getBounds();
    // Centred between the picker's bottom and y 255: (72 + 96 + 255) / 2 = 211, less half the
    // pad's height, puts its top at 193.
    auditionPad.setBounds (picker.getX(), (picker.getY() + picker.getHeight() + 255) / 2 - 18, picker.getWidth(), 36);
    drawerClip.setBounds (0, 0, 504, kDesignHeight);
    for (auto* layer : { &effectsLayer, &resynthLayer, &masterLayer })
        layer->setBounds (0, 0, kDesignWidth, kDesignHeight);

    // The sends: DELAY, REVERB, EQ and DRIVE side by side under their effect names (columns 0 to 3)
    sendsPanel = { 308.0f, 72.0f, 192.0f, 62.0f };
    // With the panel at x 308 and 192 wide, cx is 404. The offsets then put the knobs at 326, 370,
    // 414 and 458, one every 44 units.
    const int cx = (int) (sendsPanel.getX() + sendsPanel.getWidth() / 2.0f), sy = (int) sendsPanel.getY();
    struct Send
    {
        juce::Component* control;
        juce::Label* label;
        int page, offset; // offset of the column's knob from cx
    };
    // The third value is the effect page, which differs from the column for the last two: EQ is
    // page 3 in column 2, DRIVE page 2 in column 3. The rows must stay in left-to-right order, as
    // the loop index becomes the column.
    const Send sends[] = { { &delayKnob, &delayLabel, 0, -78 },
                           { &reverbKnob, &reverbLabel, 1, -34 },
                           { &eqButton, &eqLabel, 3, 10 },
                           { &driveKnob, &driveLabel, 2, 54 } };
    for (int column = 0; column < 4; ++column)
    {
        const auto& s = sends[column];
        s.control->setBounds (cx + s.offset, sy + 19, 24, 24);
        // 10 units more on either side of the 24-unit knob make a 44-unit label centred under it,
        // so neighbouring labels meet without overlapping.
        s.label->setBounds (cx + s.offset - 10, sy + 47, 44, 12);
        fxNames[s.page].setBounds (cx + s.offset - 10, sy + 45, 44, 16);
        fxNames[s.page].column = column;
    }
    monoButton.setVisible (false);
    const int sendsX = (int) sendsPanel.getX(), sendsY = (int) sendsPanel.getY();
    // The header runs from 320 to 463 and stops 6 units before the previous arrow at 469. The two
    // arrows are 16 wide and touch at 485.
    fxHeader.setBounds (sendsX + 12, sendsY + 4, picker.getX() - sendsX - 57, 13);
    fxPrev.setBounds (picker.getX() - 39, sendsY + 1, 16, 17);
    fxNext.setBounds (picker.getX() - 23, sendsY + 1, 16, 17);
    fxDrawer.setBounds (sendsX, sendsY + (int) sendsPanel.getHeight(), (int) sendsPanel.getWidth(), 86);
    resynthBox.setBounds (308, 72, 192, 150);
    masterBox.setBounds (308, 72, 192, 172);

    // The sample column's word rows
    phaseButton.setBounds (16, 190, 86, 14);
    attackKnob.setBounds (16, 206, 86, 14);
    decayKnob.setBounds (16, 222, 86, 14);
    stretchKnob.setBounds (16, 238, 86, 14);
    envToggle.setBounds (sampleEditor.getRight() - 70, 188, 70, 16);

    // The sequencer
    stepGrid.setBounds (4, 338, 592, 112);
    const int gridBottom = stepGrid.getBottom();
    // The button's middle lies 27.5 units below the grid: (2 * 450 + 55) / 2 = 477.5, rounded to
    // 478, gives a top of 470.
    recordButton.setBounds (18, juce::roundToInt ((float) (2 * gridBottom + 55) * 0.5f) - 8, 76, 16);
    actionBar.setBounds (0, gridBottom, kDesignWidth, 64);
    diceIcon.setBounds (568, stepGrid.getY(), 16, 16);
    diceHint.setBounds (400, 338, 160, 16);
    patternWord.setBounds (466, 338, 58, 16);
    notesWord.setBounds (524, 338, 44, 16);
    // The two dice words end at the dice; NOTES is blank until the dice set the words.
    const float wordsEnd = (float) (diceIcon.getX() - 8);
    // textRight is measured from each word's own left edge, hence the subtraction of getX(). The
    // words end at 560, so NOTES gets 560 - 524 = 36. If NOTES measured 30, the pattern word would
    // get 560 - 30 - 8 - 466 = 56, leaving a gap of 8 between them.
    notesWord.textRight = wordsEnd - (float) notesWord.getX();
    patternWord.textRight = wordsEnd - OrvaneLookAndFeel::textWidth (OrvaneLookAndFeel::rubikFont (10.0f), "NOTES") -
                            8.0f - (float) patternWord.getX();
    notesWord.text = {};

    setFxHeader();

    pickerArea = modePicker.getBounds().toFloat();
    // placeKnobRow takes its first two column centres from knobPanelLeft, so this rectangle must
    // be set before the row is placed.
    knobPanelLeft = { 12.0f, 256.0f, 140.0f, 72.0f };
    knobPanelRight = { 168.0f, 256.0f, 314.0f, 72.0f };
    trackPanel = { 6.0f, 50.0f, 588.0f, 281.0f };
    gridArea = stepGrid.getBounds().toFloat();
    sequencerPanel = { 6.0f, 334.0f, 588.0f, gridArea.getBottom() + 66.0f - 334.0f };
    knobRowPanel = { 12.0f, 256.0f, 470.0f, 72.0f };
    applyMuteDim();

    if (sliceKnobRow)
        placeSliceKnobRow();
    else
        placeKnobRow();
    // Each row method places only its own controls. Those of the other row keep stale bounds and
    // are therefore hidden.
    shuffleKnob.setVisible (! sliceKnobRow);
    shuffleLabel.setVisible (! sliceKnobRow);
    for (auto* c : std::initializer_list<juce::Component*> { &looperKnob, &tapeStopButton, &looperLabel, &tapeStopLabel,
                                                             &sliceStretchKnob, &sliceStretchLabel })
        c->setVisible (sliceKnobRow);
    // levelKnob has a type of its own, and the cast gives the list one common pointer type.
    // Setting a property does not redraw a component, hence the repaint.
    for (auto* knob : { &panKnob, static_cast<juce::Slider*> (&levelKnob) })
    {
        knob->getProperties().set ("light", sliceKnobRow);
        knob->repaint();
    }
    placeLockDots();

    layoutMode();
    syncLockDots();
}

void KelvoEditor::placeKnobRow()
{
    // PITCH and REV are centred in the left panel's two 60-unit columns; the rest sit at fixed places.
    const auto columnCentre = [this] (float offset)
    { return (int) (knobPanelLeft.getX() + offset + (knobPanelLeft.getWidth() - 120.0f) / 2.0f); };
    const auto centred = [] (int centre) -> KnobPlace
    {
        const Box around (centre - 20, kRowY - 3, 40, 40);
        // The 40-unit square shrunk by 3 on each side gives a 34-unit control at kRowY, level with
        // the rest of the row.
        return { around.reduced (3), { centre - 30, kLabelY, 60, kLabelHeight } };
    };
    // The panel starts at 12 and has 140 - 120 = 20 units to spare, half of them on the left, so
    // the centres are 12 + 30 + 10 = 52 and 12 + 90 + 10 = 112.
    const KnobPlace pitch = centred (columnCentre (30.0f)), rev = centred (columnCentre (90.0f));
    const KnobPlace places[] = {
        pitch,
        rev,
        { { 187, kRowY, kKnobSize, kKnobSize }, { 174, kLabelY, 60, kLabelHeight } },
        { { 241, kRowY, kKnobSize, kKnobSize }, { 228, kLabelY, 60, kLabelHeight } },
        { { 329, kRowY, kKnobSize, kKnobSize }, { 316, kLabelY, 60, kLabelHeight } },
        { { 396, kRowY, kKnobSize, kKnobSize }, { 391, kLabelY, 44, kLabelHeight } },
        { { 442, kRowY, kKnobSize, kKnobSize }, { 437, kLabelY, 44, kLabelHeight } },
    };
    // Paired with places by index, so both lists must keep the same order and length.
    std::pair<juce::Component*, juce::Label*> controls[] = {
        { &pitchKnob, &pitchLabel }, { &reverseButton, &reverseLabel }, { &hpKnob, &hpLabel },
        { &lpKnob, &lpLabel },       { &shuffleKnob, &shuffleLabel },   { &panKnob, &panLabel },
        { &levelKnob, &levelLabel },
    };
    for (size_t i = 0; i < std::size (controls); ++i)
    {
        controls[i].first->setBounds (places[i].control);
        controls[i].second->setBounds (places[i].label);
    }
    // TIMBRE takes the very place of REV in either row, so the two would cover each other if both
    // were visible.
    timbreKnob.setBounds (reverseButton.getBounds());
    timbreLabel.setBounds (reverseLabel.getBounds());
}

void KelvoEditor::placeSliceKnobRow()
{
    struct Cell
    {
        juce::Component* control;
        juce::Label* label;
        bool narrow;
    };
    const Cell cells[] = {
        { &pitchKnob, &pitchLabel, false },
        { &sliceStretchKnob, &sliceStretchLabel, false },
        { &reverseButton, &reverseLabel, false },
        { &looperKnob, &looperLabel, false },
        { &tapeStopButton, &tapeStopLabel, false },
        { &hpKnob, &hpLabel, false },
        { &lpKnob, &lpLabel, false },
        { &panKnob, &panLabel, true },
        { &levelKnob, &levelLabel, true },
    };
    float x = kSliceRowLeft;
    for (const auto& cell : cells)
    {
        const float width = cell.narrow ? kNarrowCell : kWideCell;
        // x stays fractional and only the centre is rounded, so rounding errors do not add up
        // along the row. PITCH gets 12 + 27.98, rounded to 40, and the next cell 95.93, rounded to
        // 96.
        const int c = (int) std::round (x + width / 2.0f); // half away from zero
        const int s = cell.narrow ? kSmallKnob : kKnobSize;
        // The small knobs move down by (34 - 24) / 2 = 5, which keeps their middles level with the
        // large ones.
        cell.control->setBounds (c - s / 2, kRowY + (kKnobSize - s) / 2, s, s);
        const int cellWidth = (int) width;
        // The label is 8 units wider than its cell to give the text room, so neighbouring label
        // bounds overlap slightly.
        cell.label->setBounds (c - cellWidth / 2 - 4, kLabelY, cellWidth + 8, kLabelHeight);
        x += width;
    }
    timbreKnob.setBounds (reverseButton.getBounds());
    timbreLabel.setBounds (reverseLabel.getBounds());
}

void KelvoEditor::placeLockDots()
{
    // The two words' dots depend on measured text, so this font has to match the one the words are
    // drawn in.
    const auto font = OrvaneLookAndFeel::rubikFont (10.0f);
    const auto afterWord = [&font] (const char* word, int y)
    { return Box (16 + (int) std::ceil (OrvaneLookAndFeel::textWidth (font, word)) + 1, y, 10, 10); };

    // With PITCH at x 35, y 267 and 34 wide, its dot lands at x 60, y 264. The y values of the
    // next two dots are the ATTACK and DECAY rows' tops plus 2 and must move with those rows.
    lockDots[0].setBounds (dotBeside (pitchKnob));
    lockDots[1].setBounds (afterWord ("ATTACK", 208));
    lockDots[2].setBounds (afterWord ("DECAY", 224));
    lockDots[3].setBounds (dotBeside (reverseButton));
    lockDots[4].setBounds (dotBeside (hpKnob));
    lockDots[5].setBounds (dotBeside (lpKnob));
    // SHUFFLE is hidden and not placed in the slice row, so its dot gets empty bounds instead of a
    // spot beside stale ones.
    lockDots[6].setBounds (sliceKnobRow ? Box() : dotBeside (shuffleKnob));
    lockDots[7].setBounds (sampleEditor.getRight() - 12, sampleEditor.getY() + 14, 12, 12);
    lockDots[8].setBounds (dotBeside (delayKnob));
    lockDots[9].setBounds (dotBeside (levelKnob));
    lockDots[10].setBounds (407, 228, 10, 10);
    lockDots[11].setBounds (dotBeside (reverbKnob));
    // Copies dot 3, so it must follow that dot's placement.
    lockDots[12].setBounds (lockDots[3].getBounds());
    // The controls of these three dots get their places only from placeSliceKnobRow.
    if (sliceKnobRow)
    {
        lockDots[13].setBounds (dotBeside (tapeStopButton));
        lockDots[14].setBounds (dotBeside (looperKnob));
        lockDots[15].setBounds (dotBeside (sliceStretchKnob));
    }
}

void KelvoEditor::setFxHeader()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int track = selectedTrack();
    const auto& order = InstrumentTabs::kOrder;
    // The number is the track's position among the tabs, counted from 1, not its index: if the
    // order began 3, 0, track 0 would be TRACK 2.
    const int number = (int) (std::find (order.begin(), order.end(), track) - order.begin()) + 1;
    const auto text = "TRACK " + juce::String (number) + juce::String::fromUTF8 (" \xc2\xb7 ") +
                      k->getSlotName (track).toUpperCase();
    // Comparing first saves a repaint when nothing changed, as on most steps of a window resize.
    if (text != fxHeader.text)
    {
        fxHeader.text = text;
        fxHeader.repaint();
    }
}
