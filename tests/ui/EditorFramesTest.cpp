#include <gtest/gtest.h>

#include "host/EditorSnapshot.h"
#include "processor/PluginProcessor.h"
#include "support/Mouse.h"
#include "support/ProcessorFixture.h"
#include "support/RepaintProbe.h"
#include "ui/RepaintWatch.h"

namespace
{
using Pace = FrameSource::Pace;

// A processor and its window on hand-driven frames, with the window's clock and mouse buttons in the test's
// hands: frames and timer ticks are stepped together, 1/60 s at a time.
class EditorFrames : public kelvotest::ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        window = std::make_unique<EditorSnapshot> (*processor);
        editor().nowMs = [this] { return clockMs; };
        editor().mouseButtonsHeld = [] { return false; };
        editor().setVisible (true);
    }
    void TearDown() override
    {
        window.reset();
        ProcessorTest::TearDown();
    }
    KelvoEditor& editor() { return window->editor(); }

    void steps (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            clockMs += 1000.0 / 60.0;
            window->step();
        }
    }
    // Steps until the window dozes; the number of steps taken, or -1 within the limit.
    int stepsUntilDozing (int limit)
    {
        for (int i = 1; i <= limit; ++i)
        {
            steps (1);
            if (editor().dozing())
                return i;
        }
        return -1;
    }
    juce::uint64 repaintsAsked() { return RepaintWatch::of (editor())->count(); }
    void fallAsleep()
    {
        steps (EditorSnapshot::kSettleFrames);
        ASSERT_GT (stepsUntilDozing (200), 0) << "the window at rest never dozed";
    }

    std::unique_ptr<EditorSnapshot> window;
    double clockMs = 100000.0;
    static constexpr int kDozeSteps = (int) (KelvoEditor::kDozeAfterMs * 60.0 / 1000.0);
};
} // namespace

//==============================================================================
TEST_F (EditorFrames, AWindowAtRestDozesAfterItsLastRepaintAndSlowsItsTimer)
{
    ASSERT_NE (RepaintWatch::of (editor()), nullptr);
    EXPECT_EQ (window->frames().getPace(), Pace::display);
    EXPECT_EQ (editor().getTimerInterval(), KelvoEditor::kTimerMs);

    steps (EditorSnapshot::kSettleFrames); // opening eases land
    const auto before = repaintsAsked();
    const int taken = stepsUntilDozing (200);
    EXPECT_EQ (repaintsAsked(), before) << "nothing was drawn while it went to rest";
    // It dozes once kDozeAfterMs of frames have passed since the last one that drew anything.
    EXPECT_GT (taken, 0);
    EXPECT_LE (taken, kDozeSteps + 1);
    EXPECT_EQ (window->frames().getPace(), Pace::doze);
    EXPECT_FALSE (editor().isTimerRunning()) << "the doze frames carry the poll";

    // Dozing frames and ticks at rest ask for nothing.
    steps (30);
    EXPECT_TRUE (editor().dozing());
    EXPECT_EQ (repaintsAsked(), before);
}

TEST_F (EditorFrames, PointerAndKeysInTheWindowWakeItAtOnce)
{
    const auto inWindow = kelvotest::mouseAt (editor().levelKnob, { 5.0f, 5.0f }, juce::ModifierKeys());
    const std::function<void()> wakers[] = {
        [&] { editor().userInputWatch.mouseMove (inWindow); }, [&] { editor().userInputWatch.mouseEnter (inWindow); },
        [&] { editor().userInputWatch.mouseExit (inWindow); }, [&] { editor().userInputWatch.mouseDown (inWindow); },
        [&] { editor().keyPressed (juce::KeyPress ('Q')); },
    };
    for (const auto& wake : wakers)
    {
        fallAsleep();
        wake();
        EXPECT_FALSE (editor().dozing());
        EXPECT_EQ (editor().getTimerInterval(), KelvoEditor::kTimerMs);
        // The input itself keeps it awake for a while even when nothing moves on screen.
        steps (kDozeSteps - 2);
        EXPECT_FALSE (editor().dozing());
    }

    // The pointer over another window (a host's) leaves it dozing.
    fallAsleep();
    juce::Component hostWindow;
    hostWindow.setBounds (0, 0, 50, 50);
    editor().userInputWatch.mouseMove (kelvotest::mouseAt (hostWindow, { 5.0f, 5.0f }, juce::ModifierKeys()));
    EXPECT_TRUE (editor().dozing());
}

TEST_F (EditorFrames, ChangesFromOutsideWakeADozingWindow)
{
    const std::function<void()> changes[] = {
        // The transport starts: the playhead moves onto the grid.
        [&] { processor->readouts.playStep[0].store (3); },
        // The host mutes the selected track: its tab and controls dim.
        [&] { setParam ("mute0", 1.0f); },
        // A hit played from MIDI flashes its tab.
        [&] { processor->readouts.triggerCount[2].fetch_add (1); },
    };
    for (const auto& change : changes)
    {
        fallAsleep();
        change();
        steps (1);
        EXPECT_FALSE (editor().dozing());
        processor->readouts.playStep[0].store (-1);
        setParam ("mute0", 0.0f);
    }
}

TEST_F (EditorFrames, ADozingWindowPollsAtEachDozeFrameAndWakesAtWhatThePollFinds)
{
    // The doze frames alone, as on screen where the timer rests: no tick of the timer's own.
    const auto dozeFrame = [this] { window->frames().tick (FrameSource::kDozeMs / 1000.0); };
    fallAsleep();
    ASSERT_FALSE (editor().isTimerRunning());
    dozeFrame();
    EXPECT_TRUE (editor().dozing());

    // The transport starts: the frame's poll moves the playhead onto the grid, which wakes the window and
    // gives the poll its timer back.
    processor->readouts.playStep[0].store (5);
    dozeFrame();
    EXPECT_EQ (editor().stepGrid.playStep, 5);
    EXPECT_FALSE (editor().dozing());
    EXPECT_TRUE (editor().isTimerRunning());
    EXPECT_EQ (editor().getTimerInterval(), KelvoEditor::kTimerMs);
    processor->readouts.playStep[0].store (-1);
}

TEST_F (EditorFrames, TheSamplePlayheadFollowsTheFrames)
{
    // A sound voiced from MIDI while the window dozes: the next frame moves the sample view's playhead.
    fallAsleep();
    auto& tap = processor->readouts.playheadTap;
    tap.rate.store (0.0f);
    tap.position.store (0.25f);
    window->frames().tick (FrameSource::kDozeMs / 1000.0);
    EXPECT_FLOAT_EQ (editor().sampleEditor.playhead, 0.25f);
    EXPECT_FALSE (editor().dozing()) << "the moving playhead wakes the window";
    tap.position.store (-1.0f);
    window->frames().tick (EditorSnapshot::kFrameSeconds);
    EXPECT_LT (editor().sampleEditor.playhead, 0.0f);
}

TEST_F (EditorFrames, BreathingLocksAndAPlayingTransportKeepTheWindowAwake)
{
    editor().selectedSteps = 0x11; // steps 1 and 5 selected: the lock rings breathe
    steps (kDozeSteps * 3);
    EXPECT_FALSE (editor().dozing());
    editor().selectedSteps = 0;

    fallAsleep();
    processor->readouts.playStep[0].store (0);
    for (int i = 0; i < kDozeSteps * 3; ++i)
    {
        processor->readouts.playStep[0].store ((i / 8) % 16); // sixteenths at 112 BPM
        steps (1);
        ASSERT_FALSE (editor().dozing()) << "dozed while playing, step " << i;
    }
}

TEST_F (EditorFrames, WakingStepsTheFirstFrameByADisplayFrameNotTheDoze)
{
    fallAsleep();
    window->frames().tick (0.1); // a doze frame
    editor().userInputWatch.mouseMove (kelvotest::mouseAt (editor().levelKnob, { 5.0f, 5.0f }, {}));
    editor().setMode (3); // the drawer starts to slide
    window->frames().tick (0.1);
    EXPECT_NEAR (editor().drawerAmount, 1.0f - std::exp (-(1.0f / 60.0f) / 0.07f), 1e-4)
        << "the first frame after the wake moved as one display frame";
}

//==============================================================================
TEST_F (EditorFrames, TheRimShowsANewShadeOneSideAFrameAndEverySideInTurn)
{
    kelvotest::RepaintProbe probe (editor());
    const auto whole = editor().getLocalBounds();
    // A side is its strip and the corners at its ends: a band along one edge, never the whole window.
    const int thin = (int) std::ceil (whole.getWidth() * 16.0 / KelvoEditor::kDesignWidth) + 3;
    const auto sideAsked = [&]() -> juce::String
    {
        probe.reset();
        editor().repaintBezelSide();
        const auto b = probe.areas().getBounds();
        if (probe.areas().isEmpty())
            return "none";
        if (b.getWidth() == whole.getWidth() && b.getHeight() <= thin)
            return b.getY() == 0 ? "top" : (b.getBottom() == whole.getBottom() ? "bottom" : b.toString());
        if (b.getHeight() == whole.getHeight() && b.getWidth() <= thin)
            return b.getX() == 0 ? "left" : (b.getRight() == whole.getRight() ? "right" : b.toString());
        return b.toString();
    };

    EXPECT_EQ (sideAsked(), "none") << "no shade yet";
    editor().bezelSidesDue = KelvoEditor::kBezelSides; // a new shade
    EXPECT_EQ (sideAsked(), "top");
    EXPECT_EQ (sideAsked(), "right");
    // A shade due before the last side was shown carries on round the rim: no side is left behind.
    editor().bezelSidesDue = KelvoEditor::kBezelSides;
    EXPECT_EQ (sideAsked(), "bottom");
    EXPECT_EQ (sideAsked(), "left");
    EXPECT_EQ (sideAsked(), "top");
    EXPECT_EQ (sideAsked(), "right");
    EXPECT_EQ (sideAsked(), "none");
}

// While a pattern plays, a step's move repaints the grid's two columns and a trigger its tab.
TEST_F (EditorFrames, APlayingPatternRepaintsOnlyWhatMoved)
{
    processor->readouts.playStep[0].store (3);
    steps (EditorSnapshot::kSettleFrames);
    auto& grid = editor().stepGrid;
    auto& tabs = editor().tabs;
    kelvotest::RepaintProbe gridProbe (grid), tabsProbe (tabs);

    processor->readouts.playStep[0].store (4);
    steps (1);
    EXPECT_GT (gridProbe.count(), 0);
    EXPECT_TRUE (grid.playColumn (3).getUnion (grid.playColumn (4)).contains (gridProbe.areas().getBounds()))
        << gridProbe.areas().getBounds().toString();
    EXPECT_EQ (tabsProbe.count(), 0);

    gridProbe.reset();
    processor->readouts.triggerCount[3].fetch_add (1);
    steps (3); // the flash fades over a few frames
    EXPECT_GT (tabsProbe.count(), 0);
    EXPECT_TRUE (tabs.tabArea (3).contains (tabsProbe.areas().getBounds())) << tabsProbe.areas().getBounds().toString();
    EXPECT_EQ (gridProbe.count(), 0);
}

// The rim is kept drawn at the window's size between shades: a new shade must reach the window, and only the band.
TEST_F (EditorFrames, ANewShadeOfTheRimReachesTheWindow)
{
    steps (EditorSnapshot::kSettleFrames);
    const auto before = window->paint();
    editor().bezel.computeField (700.0);
    editor().bezel.shade();
    const auto after = window->paint();
    const auto bounds = editor().getLocalBounds();
    int bandChanged = 0, insideChanged = 0;
    for (int y = 0; y < bounds.getHeight(); ++y)
        for (int x = 0; x < bounds.getWidth(); ++x)
        {
            if (before.getPixelAt (x, y) == after.getPixelAt (x, y))
                continue;
            const bool band = x < 3 || y < 3 || x >= bounds.getWidth() - 3 || y >= bounds.getHeight() - 3;
            ++(band ? bandChanged : insideChanged);
        }
    EXPECT_GT (bandChanged, bounds.getWidth()) << "the glass along the edges took the new shade";
    EXPECT_LT (insideChanged, bounds.getWidth()) << "only the rim's band, with its rounded corners, changed";
}

TEST_F (EditorFrames, APartialRepaintDrawsTheSamePixelsAsTheWholeWindow)
{
    processor->readouts.playStep[0].store (0);
    editor().setMode (1);
    steps (EditorSnapshot::kSettleFrames);
    processor->readouts.playStep[0].store (-1);
    const auto whole = window->paint();
    // The rim's glass is resampled along each span from where the clip starts it: a level or two apart.
    const auto apart = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) > 3 || std::abs (a.getGreen() - b.getGreen()) > 3 ||
               std::abs (a.getBlue() - b.getBlue()) > 3;
    };
    const auto bounds = editor().getLocalBounds();
    const int w = bounds.getWidth(), h = bounds.getHeight();
    // The rim's strips and corners, a knob, controls at the edges, a thin line across everything.
    const juce::Rectangle<int> areas[] = {
        { 0, 0, w, 6 },
        { 0, h - 6, w, 6 },
        { 0, 0, 6, h },
        { w - 6, 0, 6, h },
        { 0, 0, 22, 22 },
        { w - 22, h - 22, 22, 22 },
        { 5, 5, 9, 9 },
        editor().getLocalArea (&editor().levelKnob, editor().levelKnob.getLocalBounds()),
        editor().getLocalArea (&editor().sampleEditor, editor().sampleEditor.getLocalBounds()).removeFromLeft (12),
        { 0, h / 2, w, 2 },
        { w / 2, 0, 2, h },
    };
    for (const auto& area : areas)
    {
        juce::Image part (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (part);
            g.reduceClipRegion (area);
            editor().paintEntireComponent (g, true);
        }
        int differing = 0;
        const auto inside = area.getIntersection (bounds);
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
                differing += apart (part.getPixelAt (x, y), whole.getPixelAt (x, y)) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "pixels drawn differently in " << area.toString();
    }
}

//==============================================================================
TEST_F (EditorFrames, ThePanelsBehindTheControlsFollowEveryChangeOfLayout)
{
    // The panels are drawn once and kept; each change that moves one must draw them again. A window taken
    // through the changes paints what a window opened straight into the last state paints (the rim, whose
    // glass moves with time, left out).
    const auto paintAfter = [this] (EditorSnapshot& w, const std::function<void()>& change)
    {
        change();
        for (int i = 0; i < EditorSnapshot::kSettleFrames; ++i)
        {
            clockMs += 1000.0 / 60.0;
            w.step();
        }
        return w.paint();
    };
    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        { "mode 3", [this] { editor().setMode (3); } },
        { "track 5", [this] { setParam ("instrumentType", 5.0f); } },
        { "mode 1", [this] { editor().setMode (1); } },
        { "track 2", [this] { setParam ("instrumentType", 2.0f); } },
    };
    window->paint();
    for (const auto& c : changes)
    {
        const auto taken = paintAfter (*window, c.change);
        EditorSnapshot fresh (*processor);
        fresh.editor().nowMs = [this] { return clockMs; };
        fresh.editor().mouseButtonsHeld = [] { return false; };
        fresh.editor().setVisible (true);
        fresh.editor().setMode (editor().mode);
        const auto straight = paintAfter (fresh, [] {});
        ASSERT_EQ (taken.getBounds(), straight.getBounds());
        const auto inside = taken.getBounds().reduced (30);
        int differing = 0;
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
                differing += taken.getPixelAt (x, y) != straight.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "after " << c.name;
    }
}

//==============================================================================
TEST_F (EditorFrames, TheUndoWatchLooksOnlyAfterAChange)
{
    // A look takes the whole state: count them by the snapshots it leaves behind.
    const auto looked = [this]
    {
        const auto seen = processor->undo.undoLastSeen;
        steps (6);
        return ! (processor->undo.undoLastSeen == seen);
    };
    steps (30); // the first looks take the baseline
    int looks = 0;
    for (int i = 0; i < 5; ++i)
        looks += looked() ? 1 : 0;
    EXPECT_EQ (looks, 0) << "nothing changed: no look";

    // A parameter from the host: one look sees it, the next finds it settled and absorbs it (and the first
    // copy of the state writes the value into the tree, which may ask for one more); then they stop.
    setParam ("level2", -12.0f);
    int looksAfterChange = 0;
    for (int i = 0; i < 6; ++i)
        looksAfterChange += looked() ? 1 : 0;
    EXPECT_GE (looksAfterChange, 2);
    EXPECT_LE (looksAfterChange, 3);
    EXPECT_FALSE (looked());
    EXPECT_TRUE (processor->undo.undoSteps.empty()) << "no input of the user's: no step";

    // The user's own edit becomes a step.
    editor().userInputWatch.mouseUp (kelvotest::mouseAt (editor().levelKnob, { 5.0f, 5.0f }, {}));
    setParam ("level2", -3.0f);
    steps (30);
    EXPECT_EQ (processor->undo.undoSteps.size(), 1u);

    // A state property set without a parameter moving is a change too.
    steps (60);
    processor->setStateProperty ("chromaticMask", 4);
    EXPECT_TRUE (looked());

    // And the watch still looks now and then when nothing says a thing changed.
    steps (60);
    clockMs += 2500.0;
    EXPECT_TRUE (looked());
}
