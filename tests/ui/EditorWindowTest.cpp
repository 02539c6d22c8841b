/*
 * Opens the editor on a processor and checks its geometry, modes, drawer animation, labels,
 * repainting and what it leaves behind on closing. Time moves only when a test asks: step() and
 * settle() advance the frames by hand, so a half-open drawer can be examined and a finished one
 * reached without waiting. State set on the processor before open() is what the window starts
 * from, while changes made afterwards usually need a step before the window shows them. The layout
 * figures are in the unscaled 600 by 520 design, apart from those of the editor itself and its
 * resize corner.
 */
#include <gtest/gtest.h>

#include "host/EditorSnapshot.h"
#include "processor/PluginProcessor.h"
#include "samples/SampleBank.h"
#include "support/AudioFiles.h"
#include "support/ProcessorFixture.h"
#include "support/RepaintProbe.h"

namespace
{
using Box = juce::Rectangle<int>;

// A processor and its window, driven by hand: frames from a hand-driven source, timer ticks when asked.
class EditorWindow : public kelvotest::ProcessorTest
{
protected:
    // Assigning builds the new window before the old one is released, so tests that open several
    // in turn reset the pointer first to keep one alive at a time.
    void open() { window = std::make_unique<EditorSnapshot> (*processor); }
    KelvoEditor& editor() { return window->editor(); }
    void settle (int frames = EditorSnapshot::kSettleFrames) { window->settle (frames); }
    void TearDown() override
    {
        // The window was built on the processor, so it has to go before the base fixture tears
        // down.
        window.reset();
        ProcessorTest::TearDown();
    }
    juce::var storedWidth() { return processor->getStateProperty ("editorWidth"); }
    void storeWidth (int width) { processor->setStateProperty ("editorWidth", width); }

    std::unique_ptr<EditorSnapshot> window;
};

// A press and drag of the mouse on a component, as the framework delivers them.
void dragBy (juce::Component& c, juce::Point<float> from, juce::Point<float> by)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::Point<float> at, bool dragged)
    {
        // Every event carries the same press position, so the distance dragged comes out as
        // exactly the given offset. The release is also marked as dragged, so it does not pass for
        // a click.
        return juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                                 &c, now, from, now, 1, dragged);
    };
    c.mouseDown (event (from, false));
    c.mouseDrag (event (from + by, true));
    c.mouseUp (event (from + by, true));
}
} // namespace

//==============================================================================
TEST_F (EditorWindow, OpensAtTheStoredWidthWithTheDesignsAspect)
{
    // Each case is stored width, opened width and height. The width is held to 400..1000 and the
    // height is width * 520 / 600 with the fraction dropped: 300 becomes 400, and 400 * 520 / 600
    // = 346.67 gives 346.
    const std::tuple<int, int, int> cases[] = {
        { 300, 400, 346 }, { 2000, 1000, 866 }, { 799, 799, 692 }, { 600, 600, 520 }, { 1200, 1000, 866 }
    };
    for (const auto& [stored, width, height] : cases)
    {
        storeWidth (stored);
        open();
        EXPECT_EQ (editor().getWidth(), width) << "stored " << stored;
        EXPECT_EQ (editor().getHeight(), height) << "stored " << stored;
        EXPECT_EQ ((int) storedWidth(), width) << "the width it opened at is written back";
        window.reset();
    }
}

TEST_F (EditorWindow, OpensAt800WithoutAStoredWidth)
{
    open();
    // 800 * 520 / 600 = 693.33, so the height is 693. The content keeps its design size and is
    // scaled by a transform, while the corner is placed in real window units: 800 - 18 = 782 and
    // 693 - 18 = 675.
    EXPECT_EQ (editor().getBounds(), Box (0, 0, 800, 693));
    EXPECT_EQ (editor().content.getBounds(), Box (0, 0, 600, 520));
    EXPECT_EQ (editor().resizeCorner.getBounds(), Box (782, 675, 18, 18));
}

TEST_F (EditorWindow, CornerDragKeepsTheAspectAndWritesTheWidth)
{
    open();
    // Starting from 800 by 693, the drag reaches 1000 by 866, which is already the design's
    // aspect, so both axes agree on the result.
    dragBy (editor().resizeCorner, { 9.0f, 9.0f }, { 200.0f, 173.0f });
    EXPECT_EQ (editor().getWidth(), 1000);
    EXPECT_EQ (editor().getHeight(), 866);
    EXPECT_EQ ((int) storedWidth(), 1000);
    dragBy (editor().resizeCorner, { 9.0f, 9.0f }, { -900.0f, -900.0f });
    EXPECT_EQ (editor().getBounds().getWidth(), 400) << "never below the smallest window";
    EXPECT_EQ ((int) storedWidth(), 400);
}

TEST_F (EditorWindow, HostForcedSizeScalesUnevenlyAndIsNotStored)
{
    open();
    // A size set from outside is taken as it is, and each axis gets its own scale: 1200 / 600 = 2
    // and 500 / 520 = 0.9615. The last stored width has to survive.
    editor().setSize (1200, 500);
    const auto t = editor().content.getTransform();
    EXPECT_FLOAT_EQ (t.mat00, 2.0f);
    EXPECT_NEAR (t.mat11, 0.9615f, 0.0001f);
    EXPECT_EQ ((int) storedWidth(), 800) << "1200 lies outside 400..1000";
}

//==============================================================================
TEST_F (EditorWindow, SetModeClampsAndRemembersTheLastDrawerMode)
{
    open();
    // Modes are held to 0..3, so 5 becomes 3. Going to a drawer mode first gives lastMode a value
    // that the later switch to 0 must not overwrite.
    editor().setMode (5);
    EXPECT_EQ (editor().mode, 3);
    EXPECT_EQ (editor().lastMode, 3);
    EXPECT_EQ (editor().modePicker.current, 3);
    EXPECT_EQ (processor->editorMode.load(), 3);
    editor().setMode (-1);
    EXPECT_EQ (editor().mode, 0);
    EXPECT_EQ (editor().lastMode, 3) << "SAMPLE keeps the last drawer mode";
    EXPECT_EQ (processor->editorMode.load(), 0);
}

TEST_F (EditorWindow, EffectsWithNoPageOpensOnDelay)
{
    open();
    // -1 stands for no open page. Entering the effects mode then falls back to page 0, while a
    // page already chosen, such as 2 below, is kept.
    editor().fxPage = -1;
    editor().setMode (1);
    EXPECT_EQ (editor().fxPage, 0);
    EXPECT_EQ (editor().fxDrawer.page, 0);
    EXPECT_TRUE (editor().fxNames[0].selected);
    EXPECT_FALSE (editor().fxNames[3].selected);
    editor().setMode (0);
    editor().fxPage = 2;
    editor().setMode (1);
    EXPECT_EQ (editor().fxPage, 2);
}

TEST_F (EditorWindow, ReopensInTheStoredModeWithTheDrawerOpenAtOnce)
{
    // The mode has to be set before the window is built. No frame is stepped afterwards, so a
    // drawer amount of 1 shows that it starts open and does not slide in.
    processor->editorMode = 2;
    open();
    EXPECT_EQ (editor().mode, 2);
    EXPECT_EQ (editor().lastMode, 2);
    EXPECT_FLOAT_EQ (editor().drawerAmount, 1.0f);
    EXPECT_TRUE (editor().resynthLayer.isVisible());
    window.reset();

    processor->editorMode = 0;
    open();
    EXPECT_EQ (editor().mode, 0);
    // Started in SAMPLE there is no earlier drawer mode to remember, so lastMode falls back to 1,
    // the effects, with their page 0.
    EXPECT_EQ (editor().lastMode, 1);
    EXPECT_EQ (editor().fxPage, 0);
    EXPECT_FLOAT_EQ (editor().drawerAmount, 0.0f);
    window.reset();

    // A stored mode outside the range is clamped on opening just as setMode does it: 9 opens mode
    // 3 with its drawer, and -4 opens mode 0 with none.
    for (const auto& [stored, mode, drawer] : { std::tuple { 9, 3, 1.0f }, { -4, 0, 0.0f } })
    {
        processor->editorMode = stored;
        open();
        EXPECT_EQ (editor().mode, mode) << "stored " << stored;
        EXPECT_FLOAT_EQ (editor().drawerAmount, drawer);
        window.reset();
    }
}

TEST_F (EditorWindow, DrawerSlidesOpenAndClosed)
{
    open();
    settle();
    // Closed, the drawer's layer waits 200 to the right and its clip ends at 168, the lower edge
    // of the mode picker (72 + 96). Open, the layer moves to 0 and the sample editor gives up the
    // same 200: 429 - 200 = 229.
    EXPECT_EQ (editor().sampleEditor.getWidth(), 429);
    EXPECT_EQ (editor().drawerClip.getHeight(), 168);
    EXPECT_EQ (editor().drawerLayer.getX(), 200);

    editor().setMode (3);
    window->step();
    EXPECT_GT (editor().drawerAmount, 0.0f);
    EXPECT_LT (editor().drawerAmount, 1.0f) << "the drawer slides, it does not jump";
    settle();
    EXPECT_FLOAT_EQ (editor().drawerAmount, 1.0f);
    // The open master drawer ends at 244, the lower edge of the master box: it starts at 72 and is
    // 172 high.
    EXPECT_EQ (editor().drawerClip.getBounds(), Box (0, 0, 504, 244));
    EXPECT_EQ (editor().drawerLayer.getX(), 0);
    EXPECT_EQ (editor().sampleEditor.getWidth(), 229);
    EXPECT_TRUE (editor().masterLayer.isVisible());
    EXPECT_TRUE (editor().sampleEditor.covered);
    EXPECT_FALSE (editor().envToggle.isVisible());

    // Back to SAMPLE: the master layer stays while the drawer slides out.
    editor().setMode (0);
    // One frame into the closing slide the clip must lie strictly between its two heights. Hiding
    // the layer at once would make the page vanish before the drawer had moved.
    window->step();
    EXPECT_TRUE (editor().masterLayer.isVisible());
    EXPECT_LT (editor().drawerClip.getHeight(), 244);
    EXPECT_GT (editor().drawerClip.getHeight(), 168);
    settle();
    EXPECT_FALSE (editor().masterLayer.isVisible());
    EXPECT_EQ (editor().drawerClip.getHeight(), 168);
    EXPECT_EQ (editor().sampleEditor.getWidth(), 429);
    EXPECT_FALSE (editor().sampleEditor.covered);
    EXPECT_TRUE (editor().envToggle.isVisible());
}

TEST_F (EditorWindow, DrawerTakesClicksOnlyWhenAlmostOpenAndTheInfoStripOnlyWhenAlmostClosed)
{
    open();
    const std::tuple<float, bool, bool> cases[] = { { 0.0f, false, true },
                                                    { 0.02f, false, true },
                                                    { 0.5f, false, false },
                                                    { 0.97f, false, false },
                                                    { 0.98f, true, false } };
    // Writes the mode and the amount straight into the fields and lays out by hand, so that each
    // threshold is tested at an exact amount and not at whatever value a frame happens to reach.
    editor().mode = 3;
    for (const auto& [amount, drawerClicks, stripClicks] : cases)
    {
        editor().drawerAmount = amount;
        editor().layoutMode();
        // The two flags start as the opposite of what the closed drawer should report for itself
        // and of what the open one should report for its children. The layer itself takes no click
        // at any amount; only its children are switched.
        bool self = true, children = false;
        editor().drawerLayer.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_EQ (children, drawerClicks) << "drawer at " << amount;
        editor().infoStrip.getInterceptsMouseClicks (self, children);
        EXPECT_EQ (self, stripClicks) << "drawer at " << amount;
        EXPECT_NEAR (editor().infoStrip.opacity, 1.0f - amount, 1e-6);
    }
}

TEST_F (EditorWindow, OpenDrawerLeavesTheHeaderTabsAndSampleNameToTheirPresses)
{
    // Each drawer page spans the whole design under the drawer's clip, which reaches over the header and the tabs:
    // a press there belongs to the control under it, not to the page.
    open();
    for (int mode : { 1, 2, 3 })
    {
        editor().setMode (mode);
        // The drawer's children take clicks only once it is almost fully open, so the hit test
        // below would prove nothing before the slide has finished.
        settle();
        for (auto* control :
             std::initializer_list<juce::Component*> { &editor().presetButton, &editor().presetPrev,
                                                       &editor().undoButton, &editor().tabs, &editor().sampleButton })
        {
            auto* parent = control->getParentComponent();
            ASSERT_NE (parent, nullptr);
            // getComponentAt walks the children from front to back as a real press does, so a
            // drawer page that caught clicks over the control would be returned in its place.
            EXPECT_EQ (parent->getComponentAt (control->getBounds().getCentre()), control)
                << "mode " << mode << ", control " << control->getName() << " at " << control->getBounds().toString();
        }
    }
}

TEST_F (EditorWindow, EffectsDrawerHeightFollowsThePage)
{
    open();
    editor().setMode (1);
    settle();
    // The clip adds up the top edge at 72, the sends at 62 and the open page at 86, giving 220.
    // With the page closed only 134 would remain, so the picker's lower edge at 168 sets the
    // height.
    EXPECT_EQ (editor().drawerClip.getHeight(), 72 + 62 + 86);
    EXPECT_FLOAT_EQ (editor().fxOpenAmount, 1.0f);
    EXPECT_TRUE (editor().fxDrawer.isVisible());
    // The field is changed without going through setMode; the frames notice it and run the page's
    // own closing slide.
    editor().fxPage = -1;
    settle();
    EXPECT_EQ (editor().drawerClip.getHeight(), 72 + 96) << "the sends alone are shorter than the picker";
    EXPECT_FALSE (editor().fxDrawer.isVisible());
}

//==============================================================================
TEST_F (EditorWindow, PlacesTheFixedDesign)
{
    open();
    auto& e = editor();
    // Bounds are relative to each parent and do not include the window's scale, so they hold in an
    // 800 wide window. Controls on a drawer layer keep these places even while the drawer is shut,
    // because the layer is what moves.
    const std::pair<juce::Component*, Box> places[] = {
        { &e.header, { 0, 0, 600, 32 } },          { &e.levelMeter, { 100, 14, 48, 4 } },
        { &e.presetPrev, { 310, 4, 18, 24 } },     { &e.presetButton, { 328, 4, 128, 24 } },
        { &e.presetNext, { 456, 4, 18, 24 } },     { &e.exportHandle, { 574, 6, 20, 20 } },
        { &e.undoButton, { 276, 6, 20, 20 } },     { &e.exportHint, { 424, 6, 140, 20 } },
        { &e.tabs, { 6, 34, 588, 16 } },           { &e.samplePrev, { 10, 50, 18, 22 } },
        { &e.sampleButton, { 28, 50, 132, 22 } },  { &e.sampleNext, { 160, 50, 18, 22 } },
        { &e.synthButton, { 192, 50, 22, 22 } },   { &e.synthHint, { 217, 50, 90, 22 } },
        { &e.sampleEditor, { 53, 72, 429, 116 } }, { &e.badge, { 517, 252, 76, 76 } },
        { &e.modePicker, { 508, 72, 82, 96 } },    { &e.auditionPad, { 508, 193, 82, 36 } },
        { &e.delayKnob, { 326, 91, 24, 24 } },     { &e.delayLabel, { 316, 119, 44, 12 } },
        { &e.fxNames[0], { 316, 117, 44, 16 } },   { &e.reverbKnob, { 370, 91, 24, 24 } },
        { &e.fxNames[1], { 360, 117, 44, 16 } },   { &e.eqButton, { 414, 91, 24, 24 } },
        { &e.fxNames[3], { 404, 117, 44, 16 } },   { &e.driveKnob, { 458, 91, 24, 24 } },
        { &e.fxNames[2], { 448, 117, 44, 16 } },   { &e.fxHeader, { 320, 76, 143, 13 } },
        { &e.fxPrev, { 469, 73, 16, 17 } },        { &e.fxNext, { 485, 73, 16, 17 } },
        { &e.fxDrawer, { 308, 134, 192, 86 } },    { &e.resynthBox, { 308, 72, 192, 150 } },
        { &e.masterBox, { 308, 72, 192, 172 } },   { &e.phaseButton, { 16, 190, 86, 14 } },
        { &e.attackKnob, { 16, 206, 86, 14 } },    { &e.decayKnob, { 16, 222, 86, 14 } },
        { &e.stretchKnob, { 16, 238, 86, 14 } },   { &e.envToggle, { 412, 188, 70, 16 } },
        { &e.stepGrid, { 4, 338, 592, 112 } },     { &e.recordButton, { 18, 470, 76, 16 } },
        { &e.actionBar, { 0, 450, 600, 64 } },     { &e.diceIcon, { 568, 338, 16, 16 } },
        { &e.diceHint, { 400, 338, 160, 16 } },    { &e.patternWord, { 466, 338, 58, 16 } },
        { &e.notesWord, { 524, 338, 44, 16 } },    { &e.squaresHolder, { 10, 72, 43, 116 } },
        { &e.infoStrip, { 61, 75, 413, 12 } },     { &e.cycleBox, { 110, 188, 192, 66 } },
        { &e.browser, { 0, 0, 600, 520 } },        { &e.exportMenu, { 0, 0, 600, 520 } },
    };
    for (const auto& [component, box] : places)
        EXPECT_EQ (component->getBounds(), box) << component->getComponentID() << " " << typeid (*component).name();
    // Pages 2 and 3 stand in swapped columns. A name's x is 316 + 44 * column, so page 2 in column
    // 3 lies at 448 and page 3 in column 2 at 404, as placed above.
    const int columns[] = { 0, 1, 3, 2 }; // DELAY, REVERB, DRIVE, EQ by page
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ (e.fxNames[page].column, columns[page]);
    EXPECT_FLOAT_EQ (e.notesWord.textRight, 36.0f);
    EXPECT_TRUE (e.notesWord.text.isEmpty());
    EXPECT_EQ (e.fxHeader.text, juce::String::fromUTF8 ("TRACK 1 \xc2\xb7 KICK"));
}

TEST_F (EditorWindow, PlacesTheKnobRowAndItsLockDots)
{
    open();
    auto& e = editor();
    // A label is centred under its knob: for PITCH 35 + 17 and 22 + 30 both give 52. The reverse
    // button and the timbre knob share one place, as do their labels.
    const std::tuple<juce::Component*, Box, juce::Label*, Box> row[] = {
        { &e.pitchKnob, { 35, 267, 34, 34 }, &e.pitchLabel, { 22, 304, 60, 14 } },
        { &e.reverseButton, { 95, 267, 34, 34 }, &e.reverseLabel, { 82, 304, 60, 14 } },
        { &e.timbreKnob, { 95, 267, 34, 34 }, &e.timbreLabel, { 82, 304, 60, 14 } },
        { &e.hpKnob, { 187, 267, 34, 34 }, &e.hpLabel, { 174, 304, 60, 14 } },
        { &e.lpKnob, { 241, 267, 34, 34 }, &e.lpLabel, { 228, 304, 60, 14 } },
        { &e.shuffleKnob, { 329, 267, 34, 34 }, &e.shuffleLabel, { 316, 304, 60, 14 } },
        { &e.panKnob, { 396, 267, 34, 34 }, &e.panLabel, { 391, 304, 44, 14 } },
        { &e.levelKnob, { 442, 267, 34, 34 }, &e.levelLabel, { 437, 304, 44, 14 } },
    };
    for (const auto& [knob, knobBox, label, labelBox] : row)
    {
        EXPECT_EQ (knob->getBounds(), knobBox) << label->getText();
        EXPECT_EQ (label->getBounds(), labelBox) << label->getText();
    }
    // A dot in the knob row sits near its knob's upper right corner, 25 right and 3 up from the
    // knob's origin: 35 + 25 = 60 and 267 - 3 = 264. Dots 3 and 12 coincide because their two
    // controls do.
    const std::pair<int, Box> dots[] = { { 0, { 60, 264, 12, 12 } },   { 3, { 120, 264, 12, 12 } },
                                         { 4, { 212, 264, 12, 12 } },  { 5, { 266, 264, 12, 12 } },
                                         { 6, { 354, 264, 12, 12 } },  { 7, { 470, 86, 12, 12 } },
                                         { 8, { 341, 88, 12, 12 } },   { 9, { 467, 264, 12, 12 } },
                                         { 10, { 407, 228, 10, 10 } }, { 11, { 385, 88, 12, 12 } },
                                         { 12, { 120, 264, 12, 12 } } };
    for (const auto& [dot, box] : dots)
        EXPECT_EQ (e.lockDots[dot].getBounds(), box) << "dot " << dot;
    // This dot follows the drawn word, so its place depends on the font. The test measures the
    // same text and rounds up, which keeps the dot from touching the last letter.
    const float attackWord = OrvaneLookAndFeel::textWidth (OrvaneLookAndFeel::rubikFont (10.0f), "ATTACK");
    EXPECT_EQ (e.lockDots[1].getBounds(), Box (16 + (int) std::ceil (attackWord) + 1, 208, 10, 10));
    EXPECT_TRUE (e.shuffleKnob.isVisible());
    EXPECT_FALSE (e.looperKnob.isVisible());
    EXPECT_FALSE (e.monoButton.isVisible()) << "MONO is made invisible on every layout";
}

// A track in slice mode holding a sample: the nine-cell row replaces the SHUFFLE column.
TEST_F (EditorWindow, SliceModeWithASampleLaysOutTheNineCellRow)
{
    const auto file = kelvotest::tempFile ("loop.wav");
    ASSERT_TRUE (kelvotest::writeSineFile (file, 48000.0, 1, 16, 1.0));
    processor->setSlotSample (0, SampleRef::fromFile (file, SampleBank::presetsFolder(), -1.0), true);
    // The sample is taken in asynchronously, and the slice row depends on the slot holding one, so
    // the test waits up to 20 seconds for the slots to settle before it opens the window.
    ASSERT_TRUE (processor->slots.samplesSettled.wait (20000));
    setParam ("sliceMode0", 1.0f);
    open();
    window->step();
    auto& e = editor();
    ASSERT_TRUE (e.sliceKnobRow);

    // The first seven cells are 56 apart (23, 79, 135 and so on), while pan and level are smaller
    // and 39 apart. There are ten entries for nine cells because the timbre knob shares the third
    // cell with the reverse button.
    const std::tuple<juce::Component*, Box, juce::Label*, Box> row[] = {
        { &e.pitchKnob, { 23, 267, 34, 34 }, &e.pitchLabel, { 9, 304, 63, 14 } },
        { &e.sliceStretchKnob, { 79, 267, 34, 34 }, &e.sliceStretchLabel, { 65, 304, 63, 14 } },
        { &e.reverseButton, { 135, 267, 34, 34 }, &e.reverseLabel, { 121, 304, 63, 14 } },
        { &e.looperKnob, { 191, 267, 34, 34 }, &e.looperLabel, { 177, 304, 63, 14 } },
        { &e.tapeStopButton, { 247, 267, 34, 34 }, &e.tapeStopLabel, { 233, 304, 63, 14 } },
        { &e.hpKnob, { 303, 267, 34, 34 }, &e.hpLabel, { 289, 304, 63, 14 } },
        { &e.lpKnob, { 359, 267, 34, 34 }, &e.lpLabel, { 345, 304, 63, 14 } },
        { &e.panKnob, { 411, 272, 24, 24 }, &e.panLabel, { 400, 304, 47, 14 } },
        { &e.levelKnob, { 450, 272, 24, 24 }, &e.levelLabel, { 439, 304, 47, 14 } },
        { &e.timbreKnob, { 135, 267, 34, 34 }, &e.timbreLabel, { 121, 304, 63, 14 } },
    };
    for (const auto& [knob, knobBox, label, labelBox] : row)
    {
        EXPECT_EQ (knob->getBounds(), knobBox) << label->getText();
        EXPECT_EQ (label->getBounds(), labelBox) << label->getText();
    }
    // The offsets match the normal row, 25 right and 3 up, but the small level knob uses 15: 450 +
    // 15 = 465. Dot 6 belongs to SHUFFLE, which this row leaves out, so its box is empty and no
    // stray dot remains.
    const std::pair<int, Box> dots[] = { { 0, { 48, 264, 12, 12 } },   { 3, { 160, 264, 12, 12 } },
                                         { 4, { 328, 264, 12, 12 } },  { 5, { 384, 264, 12, 12 } },
                                         { 6, { 0, 0, 0, 0 } },        { 9, { 465, 269, 12, 12 } },
                                         { 13, { 272, 264, 12, 12 } }, { 14, { 216, 264, 12, 12 } },
                                         { 15, { 104, 264, 12, 12 } } };
    for (const auto& [dot, box] : dots)
        EXPECT_EQ (e.lockDots[dot].getBounds(), box) << "dot " << dot;
    EXPECT_FALSE (e.shuffleKnob.isVisible());
    EXPECT_TRUE (e.looperKnob.isVisible());
    EXPECT_TRUE ((bool) e.levelKnob.getProperties()["light"]);
    EXPECT_EQ (e.cycleBox.getX(), 12) << "in slice mode the cycle box sits at 12 whatever the drawer does";
    EXPECT_FALSE (e.phaseButton.isVisible());
    EXPECT_FALSE (e.stretchKnob.isVisible());
    EXPECT_FALSE (e.envToggle.isVisible());

    // An empty slot in slice mode keeps the normal row.
    setParam ("sliceMode1", 1.0f);
    setParam ("instrumentType", 1.0f);
    // The track change reaches the layout on the next step, so the row must not be checked before
    // it.
    window->step();
    EXPECT_FALSE (e.sliceKnobRow);
    EXPECT_EQ (e.shuffleKnob.getBounds(), Box (329, 267, 34, 34));
}

//==============================================================================
TEST_F (EditorWindow, ControlsCarryTheirStylesAndFixedProperties)
{
    open();
    auto& e = editor();
    // Each entry gives the button, the component id that names its style, and whether a click
    // flips its state by itself.
    const std::tuple<juce::Button*, const char*, bool> buttons[] = {
        { &e.presetButton, "preset", false },        { &e.presetPrev, "arrowSmall", false },
        { &e.presetNext, "arrowSmall", false },      { &e.recordButton, "recText", true },
        { &e.monoButton, "monoText", true },         { &e.reverseButton, "roundToggle", true },
        { &e.tapeStopButton, "roundToggle", true },  { &e.eqButton, "roundSwitch", true },
        { &e.sampleButton, "sampleDisplay", false }, { &e.samplePrev, "arrow", false },
        { &e.sampleNext, "arrow", false },
    };
    for (const auto& [button, id, toggles] : buttons)
    {
        EXPECT_EQ (button->getComponentID(), id);
        EXPECT_EQ (button->getClickingTogglesState(), toggles) << id;
    }
    EXPECT_EQ (e.tapeStopButton.getProperties()["glyph"].toString(), "tape");
    // This property holds the point along the knob's travel where the arc begins, so PAN starts
    // from the middle.
    EXPECT_EQ ((double) e.panKnob.getProperties()["bipolar"], 0.5);
    EXPECT_TRUE ((bool) e.lpKnob.getProperties()["fromEnd"]);
    EXPECT_EQ (e.attackKnob.getProperties()["word"].toString(), "ATTACK");
    EXPECT_EQ (e.stretchKnob.getProperties()["word"].toString(), "STRETCH");
    EXPECT_EQ (e.attackKnob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (e.levelKnob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (e.levelKnob.getTextBoxPosition(), juce::Slider::NoTextBox);
    // LEVEL's arc starts at 0 dB.
    EXPECT_NEAR ((double) e.levelKnob.getProperties()["bipolar"], e.levelKnob.valueToProportionOfLength (0.0), 1e-9);
    // The count is exact: adding a control to the hover tracking, or dropping one, means changing
    // this number as well. Each one must start with no hover at all.
    EXPECT_EQ (e.tracked.size(), 50u);
    for (const auto& t : e.tracked)
        EXPECT_EQ ((double) t.component->getProperties()["hover"], 0.0);

    // Start visibility and parents
    for (auto* hidden : std::initializer_list<juce::Component*> {
             &e.looperKnob, &e.sliceStretchKnob, &e.timbreKnob, &e.tapeStopButton, &e.cycleBox, &e.browser,
             &e.presetMenu, &e.exportMenu, &e.deletePill, &e.attackLabel })
        EXPECT_FALSE (hidden->isVisible());
    EXPECT_TRUE (e.synthButton.isVisible()) << "the SYNTHESIZE word shows with the synced sample view";
    // Controls of a drawer page and their dots are children of that page's layer, so they slide
    // and hide with it; the dots of the knob row belong to the content and stay put.
    EXPECT_EQ (e.delayKnob.getParentComponent(), &e.effectsLayer);
    EXPECT_EQ (e.lockDots[8].getParentComponent(), &e.effectsLayer);
    EXPECT_EQ (e.lockDots[10].getParentComponent(), &e.masterLayer);
    EXPECT_EQ (e.lockDots[0].getParentComponent(), &e.content);
    // In JUCE a higher child index is drawn further in front and gets the press first, so these
    // checks fix both what covers what and who takes a click.
    EXPECT_EQ (e.content.getIndexOfChildComponent (&e.backgroundCatcher), 0) << "the catcher lies behind everything";
    EXPECT_GT (e.content.getIndexOfChildComponent (&e.badge), e.content.getIndexOfChildComponent (&e.modePicker));
    EXPECT_GT (e.content.getIndexOfChildComponent (&e.recordButton),
               e.content.getIndexOfChildComponent (&e.exportMenu));
    EXPECT_GT (e.content.getIndexOfChildComponent (&e.drawerClip), e.content.getIndexOfChildComponent (&e.levelMeter))
        << "the drawer lies in front of the sample area and the grid";
    EXPECT_GT (e.content.getIndexOfChildComponent (&e.drawerClip),
               e.content.getIndexOfChildComponent (&e.sampleEditor));
    // The thread object exists and has its name from the start, but opening a window must not set
    // it running.
    EXPECT_FALSE (e.exportMenu.exportThread().isThreadRunning());
    EXPECT_EQ (e.exportMenu.exportThread().getThreadName(), "Kelvo loop export");
}

TEST_F (EditorWindow, KnobsFollowTheSelectedTracksParametersAndShuffleStaysGlobal)
{
    // All three are set before the window opens, so the knobs have to pick up their values while
    // it is being built.
    setParam ("pitch3", 5.0f);
    setParam ("shuffle", 0.3f);
    setParam ("instrumentType", 3.0f);
    open();
    EXPECT_FLOAT_EQ ((float) editor().pitchKnob.getValue(), 5.0f);
    EXPECT_NEAR (editor().shuffleKnob.getValue(), 0.3, 1e-6);
    // The parameter gives its default on the 0 to 1 scale, while the knob works in semitones, so
    // the default is converted before the two are compared.
    auto* pitch3 = processor->parameters.getParameter ("pitch3");
    EXPECT_NEAR (editor().pitchKnob.getDoubleClickReturnValue(), pitch3->convertFrom0to1 (pitch3->getDefaultValue()),
                 1e-6);

    // Binds the knob to track 0 without changing the selected track. If the old binding were still
    // in place, the -7 would also overwrite the 5 held by pitch3.
    editor().updatePitchAttachment (0);
    editor().pitchKnob.setValue (-7.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (paramValue ("pitch0"), -7.0f);
    EXPECT_FLOAT_EQ (paramValue ("pitch3"), 5.0f);
    editor().shuffleKnob.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (paramValue ("shuffle"), 0.5f);
}

TEST_F (EditorWindow, LabelsShowNamesAtRestAndValuesWhileLive)
{
    open();
    auto& e = editor();
    EXPECT_EQ (e.levelLabel.getText(), "LEVEL");
    EXPECT_EQ (e.levelLabel.findColour (juce::Label::textColourId).getARGB(), 0xd1dddddd);

    // Sets the knob without notifying anyone, so neither a parameter nor a listener takes part,
    // and then asks the given update function for the live text. The text read back therefore
    // depends on the knob's value alone.
    const auto live = [] (juce::Slider& knob, double value, auto update, juce::Label& label)
    {
        knob.setValue (value, juce::dontSendNotification);
        update (true);
        return label.getText();
    };
    const auto looper = [&] (double v)
    {
        return live (
            e.looperKnob, v, [&] (bool l) { e.updateRepeatLabel (l); }, e.looperLabel);
    };
    EXPECT_EQ (looper (0.0), "OFF");
    // The smallest turn away from zero already selects a repeat length; OFF is kept for the very
    // bottom of the knob.
    EXPECT_EQ (looper (0.001), "1/2");
    EXPECT_EQ (looper (0.05), "1/4");
    EXPECT_EQ (looper (0.15), "1/16");
    EXPECT_EQ (looper (1.0), "1/128");
    const auto slStretch = [&] (double v)
    {
        return live (
            e.sliceStretchKnob, v, [&] (bool l) { e.updateSlStretchLabel (l); }, e.sliceStretchLabel);
    };
    // The readout is 1 plus the knob's value with two decimals, so 0.01 shows 1.01. A value of
    // 0.001 would show as 1.00 and reads OFF instead.
    EXPECT_EQ (slStretch (0.001), "OFF");
    EXPECT_EQ (slStretch (0.01), juce::String::fromUTF8 ("1.01\xc3\x97"));
    EXPECT_EQ (slStretch (0.5), juce::String::fromUTF8 ("1.50\xc3\x97"));
    const auto pan = [&] (double v)
    {
        return live (
            e.panKnob, v, [&] (bool l) { e.updatePanLabel (l); }, e.panLabel);
    };
    // Pan is shown in whole percent with a side letter, so 0.004 rounds to nothing and reads as
    // the centre, while -0.25 becomes L25.
    EXPECT_EQ (pan (0.004), "C");
    EXPECT_EQ (pan (-0.25), "L25");
    EXPECT_EQ (pan (1.0), "R100");
    EXPECT_EQ (live (
                   e.pitchKnob, 0.0, [&] (bool l) { e.updatePitchLabel (l); }, e.pitchLabel),
               "+0.0 ST");
    EXPECT_EQ (live (
                   e.pitchKnob, -3.5, [&] (bool l) { e.updatePitchLabel (l); }, e.pitchLabel),
               "-3.5 ST");
    EXPECT_EQ (live (
                   e.levelKnob, 3.2, [&] (bool l) { e.updateLevelLabel (l); }, e.levelLabel),
               "+3");
    EXPECT_EQ (live (
                   e.levelKnob, -12.0, [&] (bool l) { e.updateLevelLabel (l); }, e.levelLabel),
               "-12");
    // The last update of this label was a live one, so it still has the live colour; the filter's
    // label, updated next, does not affect it.
    EXPECT_EQ (e.levelLabel.findColour (juce::Label::textColourId).getARGB(), 0xffedddbc);
    EXPECT_EQ (live (
                   e.hpKnob, 1234.0, [&] (bool l) { e.updateHpLabel (l); }, e.hpLabel),
               "1.2k");
    // The knob still stands at -12, so the name returns because of the flag and not because of the
    // value.
    e.updateLevelLabel (false);
    EXPECT_EQ (e.levelLabel.getText(), "LEVEL");
    // Without a sound the STRETCH readout goes up to 1000 %.
    EXPECT_EQ (e.stretchKnob.getTextFromValue (2.0), "200%");
    EXPECT_EQ (e.stretchKnob.getTextFromValue (10.0), "1000%");
}

TEST_F (EditorWindow, PresetNameShowsUpperCasedAndCutAfterFourteenCharacters)
{
    // A name of exactly fourteen characters is shown whole. One of nineteen keeps its first
    // fourteen, the space included, and gets three dots.
    const std::pair<const char*, const char*> cases[] = {
        { "", "DEFAULT" },
        { "fourteen chars", "FOURTEEN CHARS" },
        { "nineteen characters", "NINETEEN CHARA..." },
    };
    for (const auto& [name, shown] : cases)
    {
        processor->setStateProperty ("currentPresetName", juce::String::fromUTF8 (name));
        open();
        EXPECT_EQ (editor().presetButton.getButtonText(), juce::String::fromUTF8 (shown));
        window.reset();
    }
    // Characters are counted, not bytes: fourteen accented letters and the dots.
    processor->setStateProperty ("currentPresetName",
                                 juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 \xc3\xa0 la plage d'or"));
    open();
    const auto shown = editor().presetButton.getButtonText();
    // Fourteen kept characters and three dots make 17. The kept part has three accented letters of
    // two bytes each, so cutting by bytes would end it early.
    EXPECT_EQ (shown.length(), 17);
    EXPECT_TRUE (shown.endsWith ("..."));
    EXPECT_TRUE (shown.startsWithIgnoreCase (juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 \xc3\xa0 la plage")));
}

//==============================================================================
TEST_F (EditorWindow, IdleWindowRepaintsNothing)
{
    open();
    // JUCE ignores repaints of a component that is not visible, so without this line a count of
    // zero would mean nothing. Settling before the probe is attached keeps the opening frames out
    // of the count.
    editor().setVisible (true);
    settle();
    kelvotest::RepaintProbe probe (editor());
    for (int i = 0; i < 100; ++i)
        window->step();
    EXPECT_EQ (probe.count(), 0);

    // The probe sees what does change: a mode switch and a new track.
    editor().setMode (3);
    EXPECT_GT (probe.count(), 0);
    settle();
    // Throws away the repaints of the sliding drawer, so the next count comes from the track
    // change alone.
    probe.reset();
    setParam ("instrumentType", 4.0f);
    window->step();
    EXPECT_GT (probe.count(), 0);
    EXPECT_EQ (editor().tabs.selected, 4);
    probe.reset();
    window->step();
    EXPECT_EQ (probe.count(), 0) << "once the tabs show the track, ticks repaint nothing";
}

TEST_F (EditorWindow, FramesStepByTheirTimeWithAShortStepAfterAStall)
{
    open();
    // Uses up the opening frames first, so that the single tick below is the only time the drawer
    // gets to move.
    settle();
    editor().setMode (3);
    window->frames().tick (3.0); // a 3 s stall counts as 0.1 s
    // The amount closes in on its target by exp(-time / 0.07). A step of 0.1 s leaves 0.24 of the
    // way, so about 0.76 is expected; the full 3 s would have landed at 1 in a single jump.
    EXPECT_NEAR (editor().drawerAmount, 1.0f - std::exp (-0.1f / 0.07f), 1e-4);
}

//==============================================================================
TEST_F (EditorWindow, TeardownReleasesWhatTheWindowHeldInTheProcessor)
{
    open();
    // Puts the processor into the state an open window can leave it in: renders held, the spectrum
    // tapped from a track and recording armed. The processor outlives the window, so closing has
    // to undo all three; -1 means that nothing is tapped.
    processor->slots.holdRenders = true;
    processor->mailboxes.spectrumTap.source = 3;
    processor->mailboxes.recordArmed = true;
    window.reset();
    EXPECT_FALSE (processor->slots.holdRenders.load());
    EXPECT_EQ (processor->mailboxes.spectrumTap.source.load(), -1);
    EXPECT_FALSE (processor->mailboxes.recordArmed.load());
}

namespace
{
// The desktop polls the mouse for global listeners only while it has one: a timer of its own, a private base.
bool desktopWatchesTheMouse()
{
    auto& desktop = juce::Desktop::getInstance();
    // A C-style cast may convert to a private base where static_cast would be refused, so it must
    // stay in this form.
    return ((juce::Timer*) &desktop)->isTimerRunning();
}
} // namespace

TEST_F (EditorWindow, TwentyWindowsComeAndGoWithoutTheDesktopPollingThePointer)
{
    // The window hears the pointer through its own components: an open window at rest asks the window system
    // nothing ten times a second.
    ASSERT_FALSE (desktopWatchesTheMouse());
    for (int i = 0; i < 20; ++i)
    {
        // The pointer owns the editor and releases it at the end of each round, so the check
        // inside the loop sees an open window and the one after the loop sees none.
        std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditor());
        ASSERT_NE (dynamic_cast<KelvoEditor*> (created.get()), nullptr);
        EXPECT_FALSE (desktopWatchesTheMouse());
    }
    EXPECT_FALSE (desktopWatchesTheMouse());
}

TEST_F (EditorWindow, ClosingOneOfTwoWindowsLeavesTheOthersFonts)
{
    // Declared ahead of the editors so that it is destroyed after them; an editor must not outlive
    // its processor.
    KelvoProcessor second;
    std::unique_ptr<juce::AudioProcessorEditor> first (processor->createEditor());
    // Takes a font while the first window's typefaces are the shared ones. The font keeps its own
    // reference, so it can be compared and used after the second window has replaced them.
    const auto heldByFirst = OrvaneLookAndFeel::rubikFont (12.0f);
    std::unique_ptr<juce::AudioProcessorEditor> other (second.createEditor());
    EXPECT_NE (heldByFirst.getTypefacePtr(), OrvaneLookAndFeel::s_rubik) << "the second window made new typefaces";
    // Closes the window that made the current typefaces. The first window is still open and draws
    // from the same shared pointer, so it must not be cleared here.
    other.reset();
    EXPECT_NE (OrvaneLookAndFeel::s_rubik, nullptr) << "closing a window leaves the shared typefaces";
    EXPECT_TRUE (heldByFirst.getTypefacePtr()->getName().containsIgnoreCase ("Rubik"));
}
