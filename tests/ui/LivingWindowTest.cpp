/*
 * Opens the whole editor on a real processor and moves it by hand. Animation advances through
 * frames, which tick the frame source, while ticks move the window's clock and call the timer,
 * which finishes sample loads and updates lock rings, the meter and undo. Tests put playback
 * state, patterns and peaks straight into the processor's shared values, then step the window and
 * read its fields, alphas or painted pixels. Such a change shows only after the matching kind of
 * step. The preset tests use the same window on files in a sandboxed folder.
 */
#include <gtest/gtest.h>

#include "host/EditorSnapshot.h"
#include "processor/PluginProcessor.h"
#include "support/Mouse.h"
#include "support/ProcessorFixture.h"
#include "support/RepaintProbe.h"

using kelvotest::click;

namespace
{
// A processor and its window on a hand-driven frame source, with the window's clock and mouse buttons in the
// test's hands.
class LivingWindow : public kelvotest::ProcessorTest
{
protected:
    // The width has to be in the state before the window is made. At 600 one pixel is one design
    // unit, so tests that read pixels by place use that; 800 draws at 4/3.
    void open (int width = 800)
    {
        processor->setStateProperty ("editorWidth", width);
        window = std::make_unique<EditorSnapshot> (*processor);
        editor().nowMs = [this] { return clockMs; };
        editor().mouseButtonsHeld = [this] { return buttonsHeld; };
    }
    void TearDown() override
    {
        // The window was built on the processor and must go before the base class's own teardown.
        window.reset();
        ProcessorTest::TearDown();
    }
    KelvoEditor& editor() { return window->editor(); }
    // Time is split into frames because one tick moves the animation by 0.1 s at most.
    void frames (int count, double dt = 1.0 / 60.0)
    {
        for (int i = 0; i < count; ++i)
            window->frames().tick (dt);
    }
    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            clockMs += KelvoEditor::kTimerMs;
            editor().timerCallback();
        }
    }
    // Installs a plain sound of the given length into a slot, as the loader does when it finishes.
    void install (int slot, double seconds, bool fm = false,
                  KelvoProcessor::SampleStatus status = KelvoProcessor::SampleStatus::ready)
    {
        KelvoProcessor::SampleBufferPtr buffer = new SampleBuffer();
        buffer->sampleRate = 44100.0;
        // Rounded rather than cut off, so 3.0 s is exactly 132300 samples for the gate test's
        // limit.
        buffer->numSamples = (int) std::lround (seconds * 44100.0);
        buffer->audio.setSize (1, buffer->numSamples);
        buffer->audio.clear();
        buffer->hasFM = fm;
        // While a slot is loading it has no sound yet, so null goes in and the buffer made here is
        // freed on return.
        processor->installSample (slot, status == KelvoProcessor::SampleStatus::loading ? nullptr : buffer,
                                  processor->slots.slotRequestGen[slot], status, {}, nullptr);
    }
    // Paints the editor's own background (no children) at the design's size.
    juce::Image background()
    {
        juce::Image image (juce::Image::ARGB, editor().getWidth(), editor().getHeight(), true);
        juce::Graphics g (image);
        editor().paint (g);
        return image;
    }

    std::unique_ptr<EditorSnapshot> window;
    double clockMs = 100000.0;
    bool buttonsHeld = false;
};
} // namespace

//==============================================================================
TEST_F (LivingWindow, TabPressesSelectAndMuteAndTheStandaloneStateKeepsBoth)
{
    open();
    editor().setInstrument (3);
    EXPECT_EQ (processor->getInstrumentType(), 3);
    EXPECT_EQ (editor().tabs.selected, 3);

    click (editor().tabs, { 73.9f, 8.0f });
    EXPECT_EQ (processor->getInstrumentType(), 0);
    EXPECT_EQ (editor().tabs.selected, 0);
    EXPECT_LT (paramValue ("mute3"), 0.5f);

    editor().tabs.clock = [] { return 500.0; }; // far from the first click: no double-click
    editor().setInstrument (3);
    click (editor().tabs, { 74.0f, 8.0f });
    EXPECT_GT (paramValue ("mute3"), 0.5f);
    EXPECT_EQ (processor->getInstrumentType(), 3);

    kelvotest::rightClick (editor().tabs, { 10.0f, 8.0f });
    EXPECT_GT (paramValue ("solo0"), 0.5f);
    editor().toggleSolo (0);
    EXPECT_LT (paramValue ("solo0"), 0.5f);
}

TEST_F (LivingWindow, SelectingATrackDropsTheStepSelectionAndLoadsItsSteps)
{
    open();
    processor->pattern.activeMask[5].store (0x0f0fu);
    processor->pattern.patternLengths[5].store (12);
    // 0x30 is steps 4 and 5. The editor and the grid each hold the selection, and both copies must
    // go, or later edits could reach the same steps of the new track.
    editor().selectedSteps = 0x30;
    editor().focusStep = 4;
    editor().stepGrid.selection.mask = 0x30;
    editor().cycleBox.setVisible (true);
    editor().setInstrument (5);
    EXPECT_EQ (editor().selectedSteps, 0u);
    EXPECT_EQ (editor().focusStep, -1);
    EXPECT_EQ (editor().stepGrid.selection.mask, 0u);
    EXPECT_FALSE (editor().cycleBox.isVisible());
    EXPECT_EQ (editor().stepGrid.activeMask, 0x0f0fu);
    EXPECT_EQ (editor().stepGrid.patternLength, 12);
}

TEST_F (LivingWindow, RenamesStoreTrimmedNamesOnUserTracksOnly)
{
    open();
    const struct
    {
        int track;
        const char* text;
        juce::var stored;
    } cases[] = {
        { 6, " Snares ", "Snares" }, { 6, "User", {} }, { 7, "   ", {} }, { 7, "Toms", "Toms" }, { 3, "Kick", {} },
    };
    // A name left on a track that can't be renamed must be removed, not kept or replaced.
    processor->setStateProperty ("slotName3", "Left over");
    for (const auto& c : cases)
    {
        editor().renameTrack (c.track, c.text);
        const auto stored = processor->getStateProperty ("slotName" + juce::String (c.track));
        EXPECT_EQ (stored.toString(), c.stored.toString()) << c.track << " " << c.text;
        // A removed property and an empty string look the same as text; only isVoid tells them
        // apart.
        EXPECT_EQ (stored.isVoid(), c.stored.isVoid()) << c.track << " " << c.text;
    }
    // The edit is stamped with the real millisecond counter, not with clockMs, hence the wide
    // margin.
    EXPECT_NEAR (editor().lastUserInputMs, juce::Time::getMillisecondCounterHiRes(), 5000.0);
}

TEST_F (LivingWindow, ASilencedSelectedTrackDimsItsPanelButNotTheHeaderOrTabs)
{
    open();
    frames (5);
    setParam ("mute0", 1.0f);
    frames (120);
    EXPECT_NEAR (editor().muteDim, 0.4f, 1e-6f);
    // A component keeps its alpha in one byte, so steps of 1 / 255 call for the margin.
    for (auto* dimmed :
         std::initializer_list<juce::Component*> { &editor().sampleEditor, &editor().stepGrid, &editor().actionBar,
                                                   &editor().pitchKnob, &editor().reverseButton })
        EXPECT_NEAR (dimmed->getAlpha(), 0.4f, 0.003f) << dimmed->getName();
    for (auto* kept : std::initializer_list<juce::Component*> {
             &editor().tabs, &editor().header, &editor().presetButton, &editor().undoButton, &editor().levelMeter })
        EXPECT_EQ (kept->getAlpha(), 1.0f);

    // Soloing another track keeps it dimmed; soloing the selected one as well brings it back.
    setParam ("mute0", 0.0f);
    setParam ("solo2", 1.0f);
    frames (120);
    EXPECT_NEAR (editor().muteDim, 0.4f, 1e-6f);
    setParam ("solo0", 1.0f);
    frames (120);
    EXPECT_EQ (editor().muteDim, 1.0f);
    EXPECT_EQ (editor().sampleEditor.getAlpha(), 1.0f);
}

TEST_F (LivingWindow, TheDrawerOpensFullyAndAStallMovesOnlyATenthOfASecond)
{
    open();
    frames (2);
    editor().setMode (3);
    frames (120);
    EXPECT_EQ (editor().drawerAmount, 1.0f);
    EXPECT_EQ (editor().drawerHeight, 172.0f);
    EXPECT_EQ (editor().drawerClip.getHeight(), 244);

    const double before = editor().animTime;
    // A single step of 3 s counts as 0.1 s, so a held-up window doesn't jump.
    window->frames().tick (3.0);
    EXPECT_NEAR (editor().animTime - before, 0.1, 1e-9);
}

TEST_F (LivingWindow, TheBezelMovesWhileTheSelectedTrackPlaysAndSettlesWhenItStops)
{
    open();
    frames (2);
    EXPECT_EQ (editor().bezelActivity, 0.0f);
    EXPECT_EQ (editor().bezelPhase, 0.0);
    // A step number means the track is playing and -1 means it isn't. Track 0 is the selected one.
    processor->readouts.playStep[0].store (3);
    frames (60);
    EXPECT_NEAR (editor().bezelActivity, 1.0f - std::exp (-2.5f), 0.01f) << "it starts at 2.5 per second";
    frames (140);
    // After 200 frames the curve alone would be at about 0.9998; the exact 1 shows that it snaps
    // to its end.
    EXPECT_EQ (editor().bezelActivity, 1.0f);
    EXPECT_GT (editor().bezelPhase, 0.5);

    processor->readouts.playStep[0].store (-1);
    frames (90); // 1.5 s: still slowing down
    EXPECT_GT (editor().bezelActivity, 0.0f);
    frames (90);
    EXPECT_EQ (editor().bezelActivity, 0.0f) << "it stands still about 2.5 s after the track stops";
    const double phase = editor().bezelPhase;
    frames (30);
    // The phase advances only with activity, so at 0 it stands still exactly rather than creeping
    // on.
    EXPECT_EQ (editor().bezelPhase, phase);
}

TEST_F (LivingWindow, ATriggerFlashesItsTabForAnEighthOfASecond)
{
    open();
    frames (2);
    processor->readouts.triggerCount[3].fetch_add (1);
    {
        kelvotest::RepaintProbe probe (editor().tabs);
        frames (1);
        // The flash is set to 1 and fades within the same frame: 1 - 0.0167 / 0.12 is about 0.861.
        EXPECT_NEAR (editor().tabs.flash[3], 1.0f - (1.0f / 60.0f) / 0.12f, 1e-5f);
        EXPECT_GT (probe.count(), 0);
    }
    // Eight frames in all are 0.133 s, past the 0.12 s of the fade, so it stops at 0 instead of
    // going below.
    frames (7);
    EXPECT_EQ (editor().tabs.flash[3], 0.0f);
    EXPECT_EQ (editor().tabs.flash[0], 0.0f);
    kelvotest::RepaintProbe probe (editor().tabs);
    frames (10);
    EXPECT_EQ (probe.count(), 0) << "a faded flash repaints nothing";
}

//==============================================================================
TEST_F (LivingWindow, ALongPlainSoundTurnsGateOnOnceLoadedThreeSecondsExactlyDoesNot)
{
    open();
    // Gate goes on only above three seconds. At 44100 samples a second, 3.0 s is 132300 samples
    // and just misses.
    const std::pair<double, float> cases[] = { { 3.01, 1.0f }, { 3.0, 0.0f } };
    for (const auto& [seconds, gate] : cases)
    {
        setParam ("gate2", 0.0f);
        // The first value is the mark: 2 for a load over a plain sound, 1 over an FM one, 0 once
        // the work is done. The flag asks for the gate to be set by the sound's length.
        editor().pendingPostLoad[2] = { 2, true };
        // The timer must leave the request pending through this state, or the finished sound would
        // find nothing to act on.
        install (2, seconds, false, KelvoProcessor::SampleStatus::loading);
        ticks (1);
        EXPECT_EQ (paramValue ("gate2"), 0.0f) << "nothing while the slot loads";
        EXPECT_TRUE (editor().pendingPostLoad[2].gate);
        install (2, seconds);
        ticks (1);
        EXPECT_EQ (paramValue ("gate2"), gate) << seconds;
        EXPECT_FALSE (editor().pendingPostLoad[2].gate);
        EXPECT_EQ (editor().pendingPostLoad[2].mark, 0);
    }
}

TEST_F (LivingWindow, AnFmSoundOverAPlainOnePlaysChromaticallyAndLeavesSliceMode)
{
    open();
    setParam ("sliceMode4", 1.0f);
    editor().pendingPostLoad[4] = { 2, true };
    install (4, 1.0, true);
    ticks (1);
    EXPECT_EQ ((int) processor->getStateProperty ("chromaticMask") & (1 << 4), 1 << 4);
    EXPECT_EQ (paramValue ("sliceMode4"), 0.0f) << "an FM sound never stays in slice mode";

    // Over another FM sound the bit stays as the producer left it.
    processor->setChromaticMask (0);
    editor().pendingPostLoad[4] = { 1, true };
    install (4, 1.0, true);
    ticks (1);
    EXPECT_EQ ((int) processor->getStateProperty ("chromaticMask"), 0);
}

TEST_F (LivingWindow, LockRingsCoverTheLocksWithinThePatternLength)
{
    open();
    auto& knob = editor().pitchKnob;
    // Only steps 0 to 3 count here, so the lock at step 8 is left out.
    processor->pattern.patternLengths[0].store (4);
    processor->pattern.plPitch[0][8].store (7.0f);
    ticks (1);
    EXPECT_FALSE (knob.getProperties().contains ("lockLo")) << "a lock past the pattern's end shows no ring";

    // The ring spans the lowest and highest lock. The 7 at step 8 is still stored, and an
    // unbounded search would give it as the top instead of 5.
    processor->pattern.plPitch[0][2].store (5.0f);
    processor->pattern.plPitch[0][3].store (-3.0f);
    ticks (1);
    EXPECT_EQ ((double) knob.getProperties()["lockLo"], -3.0);
    EXPECT_EQ ((double) knob.getProperties()["lockHi"], 5.0);
    EXPECT_EQ ((double) knob.getProperties()["lockNow"], 0.0) << "not playing: the knob's own value";

    {
        kelvotest::RepaintProbe probe (knob);
        ticks (3);
        EXPECT_EQ (probe.count(), 0) << "unchanged rings repaint nothing";
    }
    // NaN marks a step without a lock; 0 couldn't, since it is a value a lock can have.
    processor->pattern.plPitch[0][2].store (std::numeric_limits<float>::quiet_NaN());
    processor->pattern.plPitch[0][3].store (std::numeric_limits<float>::quiet_NaN());
    ticks (1);
    EXPECT_FALSE (knob.getProperties().contains ("lockHi"));
}

TEST_F (LivingWindow, TheMeterRepaintsOnlyWhenItsLitCountChanges)
{
    open();
    processor->readouts.outputPeak.store (0.05f);
    ticks (1);
    kelvotest::RepaintProbe probe (editor().levelMeter);
    // The counts add up over the list. 0.12 lights one more segment than 0.1, 0.2 lights no
    // further one, and the negative peak counts as silence.
    const std::pair<float, int> steps[] = { { 0.1f, 0 },  { 0.12f, 1 }, { 0.2f, 1 },
                                            { 0.23f, 2 }, { 2.0f, 3 },  { -1.0f, 4 } };
    for (const auto& [peak, repaints] : steps)
    {
        processor->readouts.outputPeak.store (peak);
        ticks (1);
        EXPECT_EQ (probe.count(), repaints) << peak;
    }
    EXPECT_EQ (editor().levelMeter.level, 0.0f);
}

TEST_F (LivingWindow, AnEditAndAPauseMakeOneUndoStepNeverMidGesture)
{
    open();
    ticks (6); // the first watch only takes the baseline
    EXPECT_TRUE (processor->undo.undoSteps.empty());

    buttonsHeld = true;
    setParam ("level1", -12.0f);
    editor().lastUserInputMs = clockMs;
    ticks (30);
    EXPECT_TRUE (processor->undo.undoSteps.empty()) << "no watch while a button is held";
    buttonsHeld = false;
    // The stamp is renewed on release because the 30 ticks have moved the clock on, and a change
    // becomes an undo step only if input was recent.
    editor().lastUserInputMs = clockMs;
    ticks (12);
    EXPECT_EQ (processor->undo.undoSteps.size(), 1u);
    EXPECT_TRUE (editor().undoButton.enabled);

    // A change long after the last input is absorbed.
    clockMs += 5000.0;
    setParam ("level2", -6.0f);
    ticks (12);
    EXPECT_EQ (processor->undo.undoSteps.size(), 1u);
}

//==============================================================================
TEST_F (LivingWindow, TheFrameOpensUnderTheSelectedTabsPosition)
{
    open (600);
    // Row 49 crosses the frame's line under the tabs, and an opening there is brighter than the
    // line.
    const auto outlineAt = [this] (int track, int x)
    {
        editor().setInstrument (track);
        return background().getPixelAt (x, 49).getBrightness();
    };
    // Track 3 sits at the second position: its gap is under x 81..151, not under the fourth tab.
    EXPECT_GT (outlineAt (0, 40), outlineAt (2, 40) + 0.01f) << "x 7..79 open under track 0's tab";
    EXPECT_GT (outlineAt (3, 100), outlineAt (0, 100) + 0.01f);
    // x 250 is under the fourth tab. It would change if the opening were placed by track number 3
    // instead of by position 1.
    EXPECT_NEAR (outlineAt (3, 250), outlineAt (0, 250), 0.001f);
}

TEST_F (LivingWindow, TheModeScreenIsTheRoundedPickerWithTheDrawerClosed)
{
    open (600);
    frames (2);
    const auto image = background();
    EXPECT_LT (image.getPixelAt (540, 110).getBrightness(), image.getPixelAt (500, 110).getBrightness())
        << "inside the screen (503, 72, 87, 96) it is darker than outside";
    EXPECT_LT (image.getPixelAt (507, 110).getBrightness(), image.getPixelAt (501, 110).getBrightness());
    // The screen ends at 72 + 96 = 168, so 166 is inside and 170 outside; above, 501 and 507 lie
    // on either side of its left edge at 503.
    EXPECT_LT (image.getPixelAt (540, 166).getBrightness(), image.getPixelAt (540, 170).getBrightness());
}

TEST_F (LivingWindow, TheSliceKnobRowHasNoGroupSeparators)
{
    open (600);
    frames (2);
    const auto plain = background();
    editor().sliceKnobRow = true;
    const auto sliced = background();
    // Three places where the plain row has a separator; x 200 lies between two of them and must
    // look the same in both pictures.
    for (int x : { 160, 302, 390 })
        EXPECT_GT (plain.getPixelAt (x, 292).getBrightness(), sliced.getPixelAt (x, 292).getBrightness() + 0.01f) << x;
    EXPECT_EQ (plain.getPixelAt (200, 292), sliced.getPixelAt (200, 292));
}

TEST_F (LivingWindow, SnapshotsOfTheWholeWindow)
{
    open (800);
    window->settle();
    kelvotest::writeSnapshot (window->paint(), "window-track-1.png");

    editor().setInstrument (7);
    setParam ("mute7", 1.0f);
    editor().setMode (3);
    window->settle();
    kelvotest::writeSnapshot (window->paint(), "window-track-8-muted-master.png");
    EXPECT_NEAR (editor().muteDim, 0.4f, 1e-6f);

    editor().setMode (0);
    editor().showAboutScreen();
    window->settle();
    kelvotest::writeSnapshot (window->paint(), "window-about.png");
    EXPECT_TRUE (editor().aboutScreen.isVisible());
    EXPECT_EQ (editor().aboutScreen.getBounds(), editor().getLocalBounds());
    editor().aboutScreen.onClose();
    EXPECT_FALSE (editor().aboutScreen.isVisible());
}

//==============================================================================
namespace
{
class WindowPresets : public LivingWindow
{
protected:
    juce::File folder() { return KelvoEditor::getPresetsFolder(); }
    juce::File save (const juce::String& name) { return folder().getChildFile (name + ".kelvo"); }
    juce::String label() { return editor().presetButton.getButtonText(); }
};
} // namespace

TEST_F (WindowPresets, SavingNamesTheButtonAndTheArrowsStepThroughTheFolderWrapping)
{
    open();
    EXPECT_EQ (label(), "DEFAULT");
    EXPECT_EQ (KelvoEditor::getPresetsFolder(), kelvotest::Sandbox::documents().getChildFile ("Kelvo Presets"));
    for (const char* name : { "b", "A", "c" })
    {
        // A gets a level of its own, so the level shows which file an arrow loaded, not just which
        // name is on the button.
        setParam ("level0", juce::String (name) == "A" ? -20.0f : -3.0f);
        ASSERT_TRUE (editor().savePresetFile (save (name)));
    }
    EXPECT_EQ (label(), "C");
    EXPECT_EQ (processor->getStateProperty ("currentPresetName").toString(), "c");

    // The folder is stepped in name order A, b, c, not in the order of saving. From c, next wraps
    // to A, and previous from A wraps back to c.
    const std::pair<int, const char*> steps[] = { { +1, "A" }, { +1, "B" }, { -1, "A" }, { -1, "C" } };
    for (const auto& [direction, expected] : steps)
    {
        (direction > 0 ? editor().presetNext : editor().presetPrev).onClick();
        EXPECT_EQ (label(), expected);
    }
    EXPECT_EQ (paramValue ("level0"), -3.0f);
    editor().presetNext.onClick();
    EXPECT_EQ (label(), "A");
    EXPECT_EQ (paramValue ("level0"), -20.0f) << "the preset's state is applied";
    EXPECT_GT (editor().lastUserInputMs, clockMs - 1.0) << "a load counts as the producer's edit";

    // A current preset whose file is gone: the arrows go to the last or the first.
    save ("A").deleteFile();
    editor().presetPrev.onClick();
    EXPECT_EQ (label(), "C");
}

TEST_F (WindowPresets, ThePopupListsHoversAndPicksRowsAndActions)
{
    open();
    editor().presetButton.onClick();
    auto& menu = editor().presetMenu;
    ASSERT_TRUE (menu.isVisible());
    ASSERT_EQ (menu.items.size(), 1u);
    EXPECT_EQ (menu.items[0].text, "(no presets saved)");
    EXPECT_FALSE (menu.items[0].enabled);
    ASSERT_EQ (menu.actions.size(), 4u);
    EXPECT_EQ (menu.actions[0].text, juce::String (juce::CharPointer_UTF8 ("SAVE AS NEW\xe2\x80\xa6")));
    EXPECT_EQ (menu.actions[2].id, PresetMenu::kInit);

    // Taken before the kits are saved: they hold this level, while the current level then moves to
    // -9, so a loaded kit shows by bringing it back.
    const float defaultLevel = paramValue ("level0");
    for (int i = 1; i <= 9; ++i)
        editor().savePresetFile (save ("Kit " + juce::String (i)));
    setParam ("level0", -9.0f);
    editor().presetButton.onClick();
    ASSERT_EQ (menu.items.size(), 9u);
    EXPECT_TRUE (menu.items[8].ticked);
    // Scrolled by 2, the ninth row is the seventh one shown, so the current preset is in view.
    EXPECT_EQ (menu.scroll, 2);
    EXPECT_EQ (menu.actions[0].text, "SAVE (OVERWRITE \"KIT 9\")");

    // Hover and pick the third visible row, Kit 5.
    const juce::Point<float> row (250.0f, 58.0f + 2 * 24.0f + 10.0f);
    menu.mouseMove (kelvotest::mouseAt (menu, row, {}));
    // The rows start at y 58 and are 24 high. y 116 is in the third one shown, and with a scroll
    // of 2 that is index 4.
    EXPECT_EQ (menu.hoverIndex, 4);
    menu.mouseDown (kelvotest::mouseAt (menu, row));
    EXPECT_FALSE (menu.isVisible());
    EXPECT_EQ (label(), "KIT 5");
    EXPECT_EQ (paramValue ("level0"), defaultLevel);

    // INIT: defaults, the window's width kept, no preset.
    setParam ("level0", -9.0f);
    editor().selectedSteps = 3;
    editor().presetPicked (PresetMenu::kInit);
    EXPECT_EQ (label(), "DEFAULT");
    EXPECT_EQ (paramValue ("level0"), defaultLevel);
    EXPECT_EQ ((int) processor->getStateProperty ("editorWidth"), 800);
    EXPECT_EQ (editor().selectedSteps, 0u);
    editor().presetButton.onClick();
    EXPECT_NE (menu.actions[0].id, PresetMenu::kSave) << "no preset, nothing to overwrite";
}

TEST_F (WindowPresets, AFailedSaveKeepsTheNameAndAnUnreadableFileChangesNothing)
{
    open();
    ASSERT_TRUE (editor().savePresetFile (save ("Keep")));
    const auto before = save ("Keep").loadFileAsString();

    // A folder where the file should go: the write fails.
    save ("Blocked").createDirectory();
    setParam ("level0", -9.0f);
    EXPECT_FALSE (editor().savePresetFile (save ("Blocked")));
    // The name changes only after a write that worked, so the last good preset stays current.
    EXPECT_EQ (label(), "KEEP");
    EXPECT_EQ (processor->getStateProperty ("currentPresetName").toString(), "Keep");

    save ("Broken").replaceWithText ("this is no preset");
    editor().loadPresetFile (save ("Broken"));
    EXPECT_EQ (label(), "KEEP");
    // The level set since the save is still there, so nothing of the file was applied.
    EXPECT_EQ (paramValue ("level0"), -9.0f);
    EXPECT_EQ (save ("Keep").loadFileAsString(), before);

    // A stored name that is no plain file name overwrites nothing outside the folder.
    processor->setStateProperty ("currentPresetName", "../Escaped");
    editor().presetName = "../Escaped";
    editor().presetPicked (PresetMenu::kSave);
    // Joined to the folder, the name would lead one level up, so that is where a stray file would
    // be.
    EXPECT_FALSE (folder().getParentDirectory().getChildFile ("Escaped.kelvo").exists());
}

TEST_F (LivingWindow, PressesOnTheHeaderAndTheTabsReachThem)
{
    open (600);
    auto& content = editor().content;
    const std::pair<juce::Point<int>, juce::Component*> places[] = {
        { { 392, 16 }, &editor().presetButton },
        { { 319, 16 }, &editor().presetPrev },
        { { 190, 42 }, &editor().tabs },
        { { 50, 16 }, &editor().header },
    };
    for (const auto& [at, expected] : places)
    {
        // The hit is the deepest child at the point, so its parents are searched as well. Reaching
        // content or null means that something else would get the press.
        auto* hit = content.getComponentAt (at);
        while (hit != nullptr && hit != expected && hit != &content)
            hit = hit->getParentComponent();
        EXPECT_EQ (hit, expected) << at.toString();
    }
}
