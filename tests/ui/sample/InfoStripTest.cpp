/*
 * Works an info strip on a real processor: an item is looked up by key in the list the strip
 * builds, pressed or dragged at its centre, and the result is read back from the parameters, the
 * slice settings and the callback counts. The strip holds a plain pointer to the processor, which
 * has to be set before there are any items and is cleared again before the processor's own
 * tear-down. Labels and positions are asked for afresh after a change, since the list depends on
 * the mode, the sound's length and the strip's width.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "processor/PluginProcessor.h"
#include "support/MouseGestures.h"
#include "support/ProcessorFixture.h"
#include "ui/sample/InfoStrip.h"

namespace
{
using kelvotest::MouseGestures;

// An info strip of the editor's width on a fresh processor, worked with the mouse.
class InfoStripTest : public kelvotest::ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        strip.processor = processor.get();
        strip.setBounds (61, 75, 413, 12);
        strip.onSlicesChanged = [this] { ++slicesChanged; };
        strip.onBarsChanged = [this] { ++barsChanged; };
        // The tempo is kept in hundredths, so this is 120 BPM: a beat lasts 0.5 s and a bar of
        // four beats 2 s.
        processor->readouts.bpmTimes100 = 12000;
    }
    void TearDown() override
    {
        // The strip is a member and outlives this call, so it must let go of the processor before
        // the base class tears down.
        strip.processor = nullptr;
        ProcessorTest::TearDown();
    }
    // The pointer leads into `shown`, which the next call replaces, so use the result before
    // looking up another item. An item that is not offered at the moment gives null.
    const InfoStrip::Item* item (const juce::String& key)
    {
        shown = strip.items();
        for (const auto& i : shown)
            if (i.key == key)
                return &i;
        return nullptr;
    }
    juce::String label (const juce::String& key)
    {
        const auto* i = item (key);
        return i != nullptr ? i->label : juce::String ("(none)");
    }
    // The strip is 12 px high, so y 6 is its middle. A missing key fails the test without stopping
    // it, and the gesture then goes to the origin.
    juce::Point<float> at (const juce::String& key)
    {
        const auto* i = item (key);
        EXPECT_NE (i, nullptr) << key;
        return i != nullptr ? juce::Point<float> (i->x + i->width / 2.0f, 6.0f) : juce::Point<float>();
    }
    SliceSettings& slices() { return processor->effects.sliceSettings[0]; }

    InfoStrip strip;
    std::vector<InfoStrip::Item> shown;
    int slicesChanged = 0, barsChanged = 0;
};
} // namespace

TEST_F (InfoStripTest, BarsAndTempoFollowTheSoundsLengthAtTheHostTempo)
{
    setParam ("sliceMode0", 1.0f);
    strip.setSize (600, 12); // wide enough for the note
    // At 2 s a bar, 16 s is 8 bars. 100 s would be 50 bars but is held at 8, and the tempo shown
    // is then worked back from the count: 8 x 4 beats in 100 s is 19.2, shown as 19.
    const std::tuple<float, const char*, const char*, bool> cases[] = {
        { 2.0f, "1 BAR", "120 BPM", false },
        { 4.0f, "2 BARS", "120 BPM", false },
        { 16.0f, "8 BARS", "120 BPM", true },
        { 100.0f, "8 BARS", "19 BPM", true }, // the count stops at 8
    };
    for (const auto& [seconds, bars, bpm, note] : cases)
    {
        strip.seconds = seconds;
        EXPECT_EQ (label ("bars"), bars) << seconds << " s";
        EXPECT_EQ (label ("bpm"), bpm) << seconds << " s";
        EXPECT_EQ (item ("note") != nullptr, note) << seconds << " s";
    }
    EXPECT_EQ (label ("sens"), "SENS 50%");
    EXPECT_EQ (label ("groove"), "TIGHT 0%");
    ASSERT_NE (item ("reset"), nullptr);
    EXPECT_FLOAT_EQ (item ("mono")->x + item ("mono")->width + 1.0f, 600.0f) << "MONO ends at the right edge";

    // Narrowed to 150 px, the strip gives up its optional items and keeps MONO.
    strip.setSize (150, 12);
    EXPECT_EQ (item ("note"), nullptr) << "a narrow strip drops the note";
    EXPECT_EQ (item ("reset"), nullptr) << "and RESET";
    EXPECT_NE (item ("mono"), nullptr);
}

TEST_F (InfoStripTest, BarsStepThroughTheTableAndWrapBothWays)
{
    setParam ("sliceMode0", 1.0f);
    strip.seconds = 2.0f;
    MouseGestures m (strip);
    // The pairs are the count before, Shift or not, and the count after. A count outside the
    // table, such as 3, steps as 1 does: on to 2, or back round to 8.
    const std::tuple<int, bool, int> steps[] = {
        { 8, false, 1 }, { 1, true, 8 }, { 2, false, 4 }, { 3, false, 2 }, { 3, true, 8 }, { 0, false, 2 }
    }; // 0: the automatic count, 1 bar here
    for (const auto& [from, shift, to] : steps)
    {
        slices().bars = from;
        // Set again before each click, so the check below shows that this very click cleared it.
        slices().handEdited = true;
        m.click (at ("bars"), shift ? MouseGestures::left | MouseGestures::shift : MouseGestures::left);
        EXPECT_EQ (slices().bars.load(), to) << from << (shift ? " with Shift" : "");
        EXPECT_FALSE (slices().handEdited.load());
    }
    EXPECT_EQ (barsChanged, 6);
    EXPECT_EQ (slicesChanged, 0) << "the bars callback takes it";
}

TEST_F (InfoStripTest, SensDragsByAHundredAndTwentyPixelsAndDoubleClickReturnsToHalf)
{
    setParam ("sliceMode0", 1.0f);
    MouseGestures m (strip);
    const auto sens = at ("sens");
    slices().handEdited = true;
    m.press (sens);
    EXPECT_FALSE (slices().handEdited.load());
    // 120 px cover the whole range, so 60 px up from the default 0.5 adds 0.5 and reaches 1. The
    // two longer drags run past the ends and are held at 1 and 0.
    m.drag (sens + juce::Point<float> (0.0f, -60.0f));
    EXPECT_FLOAT_EQ (slices().sensitivity.load(), 1.0f);
    EXPECT_EQ (label ("sens"), "SENS 100%");
    m.drag (sens + juce::Point<float> (0.0f, -90.0f));
    EXPECT_FLOAT_EQ (slices().sensitivity.load(), 1.0f);
    m.drag (sens + juce::Point<float> (0.0f, 200.0f));
    EXPECT_FLOAT_EQ (slices().sensitivity.load(), 0.0f);
    m.release (sens);
    EXPECT_FALSE (strip.dragSens);
    // The second drag counts although the value was already at 1; the press and the release add
    // nothing.
    EXPECT_EQ (slicesChanged, 3) << "every drag step asks for slices";
    m.doubleClick (sens);
    EXPECT_FLOAT_EQ (slices().sensitivity.load(), 0.5f);
}

TEST_F (InfoStripTest, TightReadsTheGrooveAndAllCopiesTheLongestFades)
{
    setParam ("sliceMode0", 1.0f);
    MouseGestures m (strip);
    const auto tight = at ("groove");
    m.press (tight);
    // This item takes 150 px for its whole range, so 75 px up is 0.5.
    m.drag (tight + juce::Point<float> (0.0f, -75.0f));
    m.release (tight);
    EXPECT_NEAR (slices().groove.load(), 0.5f, 1e-6f);
    EXPECT_EQ (label ("groove"), "TIGHT 50%");

    slices().count = 3;
    slices().fadeIn[1] = 0.2f;
    slices().fadeOut[1] = 0.3f;
    slices().fadeIn[2] = 0.4f;
    m.click (at ("fadeAll"));
    EXPECT_TRUE (slices().fadeAll.load());
    // Slice 1 is copied as a pair: its fades add up to 0.5. Taking the longest of each fade
    // separately would have given slice 2's 0.4 as the fade in. The copy also reaches slices
    // beyond the count of 3.
    for (const int s : { 0, 2, 63 })
        EXPECT_TRUE (slices().fadeIn[s].load() == 0.2f && slices().fadeOut[s].load() == 0.3f) << "slice " << s;
    slices().fadeIn[5] = 0.1f;
    m.click (at ("fadeAll"));
    EXPECT_FALSE (slices().fadeAll.load());
    EXPECT_FLOAT_EQ (slices().fadeIn[5].load(), 0.1f) << "turning ALL off leaves the fades";
}

TEST_F (InfoStripTest, LoopOffOverAWholeSoundLoopTakesTheTrimsFirst)
{
    setParam ("trimStart0", 0.2f);
    setParam ("trimEnd0", 0.7f);
    MouseGestures m (strip);
    EXPECT_EQ (label ("loopOn"), "LOOP OFF");
    EXPECT_EQ (item ("xfade"), nullptr);
    // The loop still spans the whole sound, so switching it on narrows it to the trims, 0.2 to
    // 0.7.
    m.click (at ("loopOn"));
    EXPECT_GT (paramValue ("loopOn0"), 0.5f);
    EXPECT_NEAR (paramValue ("loopStart0"), 0.2f, 1e-6f);
    EXPECT_NEAR (paramValue ("loopEnd0"), 0.7f, 1e-6f);
    EXPECT_EQ (label ("loopOn"), "LOOP ON");

    // A loop narrower than the sound stays as it is.
    m.click (at ("loopOn"));
    // The click above switched the loop off, so the next one switches it on again. From 0 to 0.5
    // is not the whole sound, and the trims must not replace it.
    setParam ("loopStart0", 0.0f);
    setParam ("loopEnd0", 0.5f);
    m.click (at ("loopOn"));
    EXPECT_NEAR (paramValue ("loopStart0"), 0.0f, 1e-6f);
    EXPECT_NEAR (paramValue ("loopEnd0"), 0.5f, 1e-6f);

    // Two items write one parameter: this one sets it and the forward item clears it.
    m.click (at ("pingpong"));
    EXPECT_GT (paramValue ("loopPing0"), 0.5f);
    m.click (at ("fwd"));
    EXPECT_LT (paramValue ("loopPing0"), 0.5f);
}

TEST_F (InfoStripTest, XfadeDragHoldsOneGestureFromPressToRelease)
{
    setParam ("loopOn0", 1.0f);
    MouseGestures m (strip);
    const auto xfade = at ("xfade");
    m.press (xfade);
    // The edit is active from the press on and must be let go at the release, so that the whole
    // drag counts as one change.
    ASSERT_NE (strip.xfadeEdit.active, nullptr);
    m.drag (xfade + juce::Point<float> (0.0f, -75.0f));
    EXPECT_NEAR (paramValue ("loopXfade0"), 0.5f, 1e-6f);
    EXPECT_EQ (label ("xfade"), "XFADE 50%");
    m.release (xfade);
    EXPECT_EQ (strip.xfadeEdit.active, nullptr);
}

TEST_F (InfoStripTest, WithoutAProcessorTheStripIsInert)
{
    strip.processor = nullptr;
    EXPECT_TRUE (strip.items().empty());
    EXPECT_TRUE (strip.keyAt (400.0f).isEmpty());
    MouseGestures m (strip);
    // x 400 is close to the right edge, where MONO ends. The fixture's processor is still alive,
    // so its parameter can be read to show that nothing was written.
    m.click ({ 400.0f, 6.0f });
    EXPECT_LT (paramValue ("mono0"), 0.5f);
}
