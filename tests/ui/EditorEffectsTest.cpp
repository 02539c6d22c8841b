/*
 * Drives the editor window through parameters, mouse gestures and hand-called timer ticks, then
 * checks what reaches the slicer, the spectrum tap, the drawer and the info strip. The fixture
 * swaps the slicer for a recorder, so the tests can count requests and see which of them ask for a
 * layout. Gestures only leave a request behind and the timer callback carries it out, so the order
 * of drags and ticks in a test is part of what it checks.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/MouseGestures.h"

namespace
{
using kelvotest::MouseGestures;

// A window whose slicer runs are counted instead of run.
class EditorEffects : public kelvotest::EditorTest
{
protected:
    // The base fixture sets up first because the recorder is hung on its editor. From then on each
    // slicer run adds a pair: the track and whether the slices are laid out again.
    void SetUp() override
    {
        EditorTest::SetUp();
        editor().runSlicer = [this] (int track, bool layout) { runs.push_back ({ track, layout }); };
    }
    std::vector<std::pair<int, bool>> runs;
};
} // namespace

TEST_F (EditorEffects, SensDragSlicesAtMostOnceATickAndLaysOutOnceWhenItEnds)
{
    setParam ("instrumentType", 2.0f);
    setParam ("sliceMode2", 1.0f);
    auto& strip = editor().infoStrip;
    // The strip gets a fixed size so that the point at x 10, y 6 falls on the "sens" word. The
    // assertion below stops the test if the words move.
    strip.setBounds (0, 0, 413, 12);
    MouseGestures m (strip);
    const juce::Point<float> sens (10.0f, 6.0f);
    ASSERT_EQ (strip.keyAt (sens.x), "sens");

    m.press (sens);
    for (int move = 1; move <= 12; ++move)
        m.drag (sens + juce::Point<float> (0.0f, -(float) move));
    EXPECT_TRUE (runs.empty()) << "mouse moves only ask";
    editor().timerCallback();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0], std::make_pair (2, false)) << "while dragging, no layout";
    editor().timerCallback();
    EXPECT_EQ (runs.size(), 1u) << "nothing new asked, nothing run";
    // A last move and the release fall between two ticks. They must merge into one run that has
    // the layout flag set, not one run without layout and another with it.
    m.drag (sens + juce::Point<float> (0.0f, -20.0f));
    m.release (sens + juce::Point<float> (0.0f, -20.0f));
    editor().timerCallback();
    ASSERT_EQ (runs.size(), 2u);
    EXPECT_EQ (runs[1], std::make_pair (2, true)) << "the end of the drag lays the slices out once";
    editor().timerCallback();
    EXPECT_EQ (runs.size(), 2u);

    // No timer tick stands between the double-click and the check, so this run has to come from
    // the gesture itself.
    m.doubleClick (sens);
    ASSERT_EQ (runs.size(), 3u);
    EXPECT_EQ (runs[2], std::make_pair (2, true)) << "a double-click slices and lays out at once";
}

TEST_F (EditorEffects, SpectrumTapFollowsTheVisibleGraphAndTheAnalyserRestsWhileHidden)
{
    // The tap's source is a track index, 8 for the master, or -1 when no visible graph wants
    // samples.
    auto& tap = processor->mailboxes.spectrumTap;
    setParam ("instrumentType", 4.0f);
    editor().setMode (1);
    window->settle();
    EXPECT_EQ (tap.source.load(), -1) << "the delay page shows no spectrum";

    editor().fxPage = 3;
    window->step();
    EXPECT_EQ (tap.source.load(), 4) << "the EQ page listens to the selected track";
    std::vector<float> tone (4096);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::sin (0.13f * (float) i);
    tap.append (tone.data(), nullptr, (int) tone.size());
    window->step();
    EXPECT_EQ (editor().fxDrawer.analyzer.columns.size(), 169u);
    EXPECT_TRUE (editor().fxDrawer.analyzer.visible);

    editor().setMode (3);
    window->settle();
    EXPECT_EQ (tap.source.load(), 8) << "the master box listens to the master";
    EXPECT_TRUE (editor().fxDrawer.analyzer.columns.empty()) << "a new source empties the analyser";
    EXPECT_FLOAT_EQ (tap.ring[100].load(), 0.0f) << "and the ring";
    // Fresh samples are waiting in the tap here, so the empty columns show that the hidden
    // analyser left them alone, not that it had nothing to read.
    tap.append (tone.data(), nullptr, (int) tone.size());
    window->step();
    EXPECT_TRUE (editor().fxDrawer.analyzer.columns.empty()) << "a hidden graph's analyser does nothing";

    editor().setMode (0);
    window->settle();
    EXPECT_EQ (tap.source.load(), -1);
}

TEST_F (EditorEffects, DrawerShowsTheFocusedStepOfASelectionElseThePlayingStep)
{
    setParam ("instrumentType", 1.0f);
    processor->readouts.playStep[1] = 6;
    EXPECT_EQ (editor().fxDrawer.getPrimaryStep(), 6);
    // The mask counts steps from bit 0, so bit 3 and focus 3 name the same step. When the focus
    // goes to -1 the mask still holds that step, yet the drawer falls back to the playing one.
    editor().selectedSteps = 1u << 3;
    editor().focusStep = 3;
    EXPECT_EQ (editor().fxDrawer.getPrimaryStep(), 3);
    editor().focusStep = -1;
    EXPECT_EQ (editor().fxDrawer.getPrimaryStep(), 6);
    processor->readouts.playStep[1] = -1;
    editor().selectedSteps = 0;
    EXPECT_EQ (editor().fxDrawer.getPrimaryStep(), -1);
}

TEST_F (EditorEffects, InfoStripReadsTheSoundsLengthAtStretchOne)
{
    auto buffer = juce::ReferenceCountedObjectPtr<SampleBuffer> (new SampleBuffer());
    // 192000 samples at 48000 Hz last 4 s. Divided by the stretch of 2.0 that gives the 2 s
    // expected below.
    buffer->sampleRate = 48000.0;
    buffer->numSamples = 192000;
    buffer->stretch = 2.0; // a render twice as long as its source
    {
        // The inner scope releases the lock before the timer callback runs. A juce::SpinLock is
        // not re-entrant, so a callback that took it on this thread would spin for good.
        const juce::SpinLock::ScopedLockType lock (processor->slots.slotLock);
        processor->slots.slotSource[0] = buffer;
    }
    editor().timerCallback();
    EXPECT_FLOAT_EQ (editor().infoStrip.seconds, 2.0f);
}

TEST_F (EditorEffects, ResetInSliceModeForgetsTheFillAndTheGroove)
{
    setParam ("instrumentType", 2.0f);
    auto& strip = editor().infoStrip;
    strip.setBounds (0, 0, 413, 12);
    processor->effects.sliceSettings[2].groove = 0.3f;
    // Setting the property alone is enough for isFillOn to report the fill, as the assertion
    // confirms, so no fill pattern has to be made.
    processor->setStateProperty ("fillOn2", "1");
    ASSERT_TRUE (processor->isFillOn (2));
    editor().resetSlices();
    EXPECT_FLOAT_EQ (processor->effects.sliceSettings[2].groove.load(), 0.3f)
        << "outside slice mode RESET does nothing";

    setParam ("sliceMode2", 1.0f);
    const InfoStrip::Item* reset = nullptr;
    // The list is kept in a local because the reset pointer points into it and is read after the
    // loop.
    const auto words = strip.items();
    for (const auto& word : words)
        if (word.key == "reset")
            reset = &word;
    ASSERT_NE (reset, nullptr);
    MouseGestures (strip).click ({ reset->x + 2.0f, 6.0f });
    EXPECT_FLOAT_EQ (processor->effects.sliceSettings[2].groove.load(), 1.0f) << "TIGHT back to 0 %";
    EXPECT_FALSE (processor->isFillOn (2));
}
