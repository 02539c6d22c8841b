/*
 * Works the master box with simulated mouse input, mostly inside an editor window whose callbacks
 * link it to the track selection and step locks. A listener on the processor records what a host
 * would see, so the tests can check the values sent and how they are grouped into gestures,
 * besides the final settings. The fader law is calculated a second time here, apart from the box's
 * own functions, so a mistake there cannot confirm itself. The last test uses a box on its own to
 * show what remains when the processor or callbacks are absent.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <map>

#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/Mouse.h"
#include "support/MouseGestures.h"
#include "ui/panels/BoxGraphics.h"

namespace
{
using kelvotest::MouseGestures;
// The left button has to be included, since these modifiers stand for a press or drag and not for
// the key alone.
constexpr auto kShift = MouseGestures::left | MouseGestures::shift;

// Counts the host change gestures each parameter opens and closes, and every value the host is told.
struct HostLog : juce::AudioProcessorListener
{
    // The host is told values from 0 to 1. They are converted back to the parameter's own unit, dB
    // for a level, and kept in the order sent. This relies on every parameter being a ranged one.
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float value) override
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index]);
        values[index].push_back (parameter->convertFrom0to1 (value));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }
    std::map<int, int> begun, ended;
    std::map<int, std::vector<float>> values;
};

// The master box of a window, worked with the mouse, with the editor's callbacks installed.
class MasterBoxTest : public kelvotest::EditorTest
{
protected:
    // The processor comes from the base class, so the listener is added after its set-up and
    // removed before its tear-down.
    void SetUp() override
    {
        EditorTest::SetUp();
        processor->addListener (&log);
    }
    void TearDown() override
    {
        processor->removeListener (&log);
        EditorTest::TearDown();
    }
    MasterBox& box() { return editor().masterBox; }
    // The log is keyed by the host's parameter index, while the tests name parameters by id.
    int indexOf (const juce::String& id) { return processor->parameters.getParameter (id)->getParameterIndex(); }
    // The centre of a fader slot (8 = master) at a height, and of a track's number strip.
    static juce::Point<float> fader (int slot, float y = 40.0f)
    {
        // A slot is a place on screen, not a track number: in the editor, slot 1 shows track 3.
        // The master fader stands apart from the even 15 px spacing and needs its own x.
        return { slot == 8 ? 162.0f : 19.5f + 15.0f * (float) slot, y };
    }
    static juce::Point<float> strip (int slot) { return { 19.5f + 15.0f * (float) slot, 64.0f }; }
    EqSettings& eq() { return processor->effects.masterEq; }

    HostLog log;
};

// The fader law as a mixing desk states it: +6 dB at the top, silence at the bottom, gain growing with p cubed.
float expectedDb (float p)
{
    // The logarithm of 0 is not finite, so the bottom is answered first. Elsewhere the law comes
    // to 6 + 60 * log10(p): half way up is -12.06, which rounds to -12 dB, and a quarter is -30.
    if (p <= 0.0f)
        return -60.0f;
    const float db = 20.0f * std::log10 (std::pow (10.0f, 6.0f / 20.0f) * p * p * p);
    const float rounded = db < 0.0f ? -std::floor (-db + 0.5f) : std::floor (db + 0.5f); // halves away from zero
    return juce::jlimit (-60.0f, 6.0f, rounded);
}
} // namespace

TEST (MasterBoxLaw, FaderPositionsAndBufferTexts)
{
    // The formula alone would put -60 dB at about 0.08, so the bottom is a special case, and
    // -59.95 already counts as silence.
    const std::pair<float, float> law[] = { { 6.0f, 1.0f }, { 0.0f, 0.7943f }, { -60.0f, 0.0f }, { -59.95f, 0.0f } };
    for (const auto& [db, position] : law)
    {
        EXPECT_NEAR (MasterBox::positionOfDb (db), position, 1e-4f) << db;
        // Position 0 is left out of the way back, because it stands for more than one level and
        // returns -60.
        if (position > 0.0f)
            EXPECT_NEAR (MasterBox::dbOfPosition (position), db, 1e-3f) << position;
    }
    EXPECT_FLOAT_EQ (MasterBox::dbOfPosition (0.0f), -60.0f);
    // The law gives 6 - 120 = -114 dB here, far below the range.
    EXPECT_FLOAT_EQ (MasterBox::dbOfPosition (0.01f), -60.0f) << "limited to the range";

    // The times follow 500 to the power of the amount, in ms: 0.36 gives 9.4 and 0.482 gives 20.
    // The examples below 10 ms show one decimal, the longer ones none.
    const std::pair<float, const char*> buffers[] = {
        { 0.482f, "20 ms" }, { 0.0f, "1.0 ms" }, { 1.0f, "500 ms" }, { 0.36f, "9.4 ms" }
    };
    for (const auto& [amount, text] : buffers)
        EXPECT_EQ (MasterBox::bufferText (amount), text) << amount;
    const std::pair<float, const char*> readouts[] = {
        { -60.0f, "-INF dB" }, { 3.0f, "+3 dB" }, { 0.0f, "0 dB" }, { -12.0f, "-12 dB" }
    };
    for (const auto& [db, text] : readouts)
        EXPECT_EQ (MasterBox::readoutText (db), text) << db;
}

// The level is rounded to whole dB, but the position during a drag must not be. The first two
// pixels still round to -60 dB and the third gives -57; a fader that restarted from the rounded
// level at every event would never leave the bottom.
TEST_F (MasterBoxTest, FaderDragSendsWholeDecibelsAlongTheLawInOneGesture)
{
    setParam ("level0", -60.0f);
    MouseGestures m (box());
    ASSERT_EQ (box().keyAt (fader (0)), MasterBox::kFirstFader) << "slot 0 shows the kick";
    m.press (fader (0));
    for (int px = 1; px <= 34; ++px)
    {
        m.drag (fader (0) - juce::Point<float> (0.0f, (float) px));
        EXPECT_FLOAT_EQ (paramValue ("level0"), expectedDb ((float) px / 34.0f)) << px << " px";
    }
    // The release point is 34 px above the press, the same as the last drag, so it adds no
    // movement.
    m.release (fader (0, 6.0f));
    EXPECT_FLOAT_EQ (paramValue ("level0"), 6.0f) << "34 px cross the whole fader";
    const int level0 = indexOf ("level0");
    // The final value alone would not show a fraction sent on the way, so every value in the log
    // is checked.
    for (const float sent : log.values[level0])
        EXPECT_EQ (sent, std::round (sent)) << "only whole dB reach the host";
    EXPECT_EQ (log.begun[level0], 1);
    EXPECT_EQ (log.ended[level0], 1);
}

// With Shift, 34 px count as 8.5, a quarter of the fader, which is -30 dB.
TEST_F (MasterBoxTest, ShiftMovesAQuarterAsFarAndCanChangeMidDrag)
{
    setParam ("masterVolume", -60.0f);
    MouseGestures m (box());
    m.press (fader (8), kShift);
    m.drag (fader (8) - juce::Point<float> (0.0f, 34.0f));
    EXPECT_FLOAT_EQ (paramValue ("masterVolume"), expectedDb (0.25f));
    m.release (fader (8));

    // Shift let go halfway: the fader carries on from where it was, without a jump.
    setParam ("level3", -60.0f);
    const auto start = fader (1); // slot 1 shows the snare, track 3
    // The events are sent one by one because the modifier changes within a single press. 68 px
    // with Shift move the fader to 0.5, and the next 8.5 px without it add 0.25. Scaling the whole
    // distance by the current modifier would make it 76.5 / 34 and throw the fader to the top.
    box().mouseDown (kelvotest::mouseAt (box(), start, kShift));
    box().mouseDrag (kelvotest::mouseAt (box(), start - juce::Point<float> (0.0f, 68.0f), kShift, true, start));
    box().mouseDrag (
        kelvotest::mouseAt (box(), start - juce::Point<float> (0.0f, 76.5f), MouseGestures::left, true, start));
    EXPECT_FLOAT_EQ (paramValue ("level3"), expectedDb (0.5f + 8.5f / 34.0f));
    box().mouseUp (kelvotest::mouseAt (box(), start));
}

// Every parameter starts away from its target, so each double-click has something to change. The
// buffer goes back to 0.482, which is 20 ms.
TEST_F (MasterBoxTest, DoubleClickSetsUnityNotTheDefault)
{
    setParam ("level5", -20.0f);
    setParam ("masterVolume", -20.0f);
    setParam ("masterBfr", 1.0f);
    setParam ("comp", 0.7f);
    MouseGestures m (box());
    m.doubleClick (fader (5));
    m.doubleClick (fader (8));
    m.doubleClick (box().bfrArea.getCentre());
    m.doubleClick (box().compGraphArea.getCentre());
    EXPECT_FLOAT_EQ (paramValue ("level5"), 0.0f) << "not the parameter's -4 dB";
    EXPECT_FLOAT_EQ (paramValue ("masterVolume"), 0.0f);
    EXPECT_NEAR (paramValue ("masterBfr"), 0.482f, 1e-6f);
    EXPECT_FLOAT_EQ (paramValue ("comp"), 0.0f);
}

// Track 0 is selected first, so that the first click on track 3's strip can only select it. The
// next two find it selected and toggle its mute, which is why two gestures are expected from three
// clicks.
TEST_F (MasterBoxTest, StripSelectsAnotherTrackAndMutesTheSelectedOne)
{
    setParam ("instrumentType", 0.0f);
    MouseGestures m (box());
    m.click (strip (1)); // track 3
    EXPECT_EQ (processor->getInstrumentType(), 3);
    EXPECT_FLOAT_EQ (paramValue ("mute3"), 0.0f) << "selecting leaves the mute alone";
    m.click (strip (1));
    EXPECT_FLOAT_EQ (paramValue ("mute3"), 1.0f);
    m.click (strip (1));
    EXPECT_FLOAT_EQ (paramValue ("mute3"), 0.0f);
    EXPECT_EQ (log.begun[indexOf ("mute3")], 2) << "one complete gesture per toggle";
    EXPECT_EQ (log.ended[indexOf ("mute3")], 2);
}

TEST_F (MasterBoxTest, TouchingTheCompressorSwitchesItOnAndDragsRaiseTheAmount)
{
    ASSERT_FLOAT_EQ (paramValue ("compOn"), 0.0f);
    MouseGestures m (box());
    const auto knee = box().compGraphArea.getCentre();
    m.press (knee);
    EXPECT_FLOAT_EQ (paramValue ("compOn"), 1.0f) << "on before the drag";
    // Down and left both raise the amount and are added together: 20 + 20 px out of 160 give 0.25.
    m.drag (knee + juce::Point<float> (-20.0f, 20.0f)); // down and to the left
    EXPECT_NEAR (paramValue ("comp"), 40.0f / 160.0f, 1e-3f);
    m.release (knee);

    // Switching the compressor off keeps the amount at 0.25, and the next drag starts from there:
    // 30 of 150 px add 0.2 for 0.45.
    setParam ("compOn", 0.0f);
    const auto amount = box().compAmountArea.getCentre();
    ASSERT_EQ (box().keyAt (amount), MasterBox::kCompAmount);
    m.press (amount);
    EXPECT_FLOAT_EQ (paramValue ("compOn"), 1.0f);
    m.drag (amount - juce::Point<float> (0.0f, 30.0f));
    EXPECT_NEAR (paramValue ("comp"), 0.25f + 30.0f / 150.0f, 1e-3f) << "up raises it";
    m.release (amount);

    m.click (box().compSwitchArea.getCentre());
    EXPECT_FLOAT_EQ (paramValue ("compOn"), 0.0f) << "the switch itself toggles";
}

// The same drag has two destinations. With steps selected it writes one lock per selected step and
// the host hears nothing; with none it moves the parameter.
TEST_F (MasterBoxTest, FeedbackWithStepsSelectedWritesLocksAndLeavesTheSetting)
{
    setParam ("masterFdbk", 0.2f);
    // The mask selects the steps and the second argument is the focused one. Neither has a lock
    // yet, so the drag starts from the setting: 0.2 + 45 / 150 = 0.5.
    editor().onSelectionChanged ((1u << 0) | (1u << 4), 4); // steps 1 and 5
    MouseGestures m (box());
    const auto cell = box().fdbkArea.getCentre();
    m.press (cell);
    m.drag (cell - juce::Point<float> (0.0f, 45.0f));
    m.release (cell);
    const float expected = 0.2f + 45.0f / 150.0f;
    EXPECT_NEAR (processor->pattern.plFdbk[0].load(), expected, 1e-4f);
    EXPECT_NEAR (processor->pattern.plFdbk[4].load(), expected, 1e-4f);
    // NaN marks a step without a lock, so the step between the selected ones was left alone.
    EXPECT_TRUE (std::isnan (processor->pattern.plFdbk[1].load()));
    EXPECT_NEAR (paramValue ("masterFdbk"), 0.2f, 1e-6f) << "the setting stays";
    EXPECT_EQ (log.begun[indexOf ("masterFdbk")], 0);
    EXPECT_NEAR (editor().masterFeedback(), expected, 1e-4f) << "the focused step shows its lock";

    // Without a selection the setting itself moves, one complete gesture per drag event.
    editor().onSelectionChanged (0u, -1);
    m.press (cell);
    m.drag (cell - juce::Point<float> (0.0f, 15.0f));
    m.drag (cell - juce::Point<float> (0.0f, 30.0f));
    m.release (cell);
    // The distance counts from the press, so the two drags end at 0.2 + 30 / 150 = 0.4 and not
    // 0.5. Unlike a fader, this control closes its gesture after every drag event, hence two of
    // each.
    EXPECT_NEAR (paramValue ("masterFdbk"), 0.4f, 2e-3f);
    EXPECT_EQ (log.begun[indexOf ("masterFdbk")], 2);
    EXPECT_EQ (log.ended[indexOf ("masterFdbk")], 2);
}

// The press points are chosen by height: the first lies above the middle of the graph and gives a
// positive gain, the second below it and gives a negative one.
TEST_F (MasterBoxTest, EqBackgroundAddsAtMostTwoBellsAndRemovingOneMovesTheOtherDown)
{
    MouseGestures m (box());
    const auto area = box().graphArea;
    const juce::Point<float> first { area.getX() + 20.0f, area.getY() + 8.0f };
    ASSERT_EQ (box().keyAt (first), boxgfx::kEqBackground);
    m.press (first);
    EXPECT_EQ (eq().bellCount.load(), 1);
    EXPECT_NEAR (eq().freq[0].load(), boxgfx::frequencyAt (area, first.x), 1.0f) << "the bell jumps to the press";
    EXPECT_GT (eq().gain[0].load(), 0.0f);
    EXPECT_FLOAT_EQ (eq().q[0].load(), 0.3f);
    m.release (first);

    const juce::Point<float> second { area.getRight() - 15.0f, area.getBottom() - 6.0f };
    m.press (second);
    m.release (second);
    ASSERT_EQ (eq().bellCount.load(), 2);
    // Saved now, because after the removal these values are expected in the first bell's place.
    const float secondHz = eq().freq[1].load(), secondGain = eq().gain[1].load();
    EXPECT_LT (secondGain, 0.0f);

    const int version = eq().version.load();
    const juce::Point<float> third { area.getX() + 45.0f, area.getBottom() - 2.0f };
    // Makes sure that the click is refused for want of a free bell and not because it hit a
    // handle.
    ASSERT_EQ (box().keyAt (third), boxgfx::kEqBackground);
    m.click (third);
    EXPECT_EQ (eq().bellCount.load(), 2) << "no third bell";
    EXPECT_EQ (eq().version.load(), version);

    // Double-clicking bell 1 leaves one bell: the former bell 2.
    const auto balls = boxgfx::eqBalls (eq(), area, 6.0f);
    // Handles are found by key, since their order in the list is not relied on. The 6 passed above
    // is this graph's range in dB, half that of the effects drawer.
    const auto bell1 = std::find_if (balls.begin(), balls.end(), [] (auto& b) { return b.key == boxgfx::kBell1; });
    ASSERT_NE (bell1, balls.end());
    // Repeats the order of a real double-click: the bell is already held when it is removed, and
    // the release comes after. That release must not disturb the bell that has moved into its
    // place.
    m.press ({ bell1->x, bell1->y });
    m.doubleClick ({ bell1->x, bell1->y });
    m.release ({ bell1->x, bell1->y });
    EXPECT_EQ (eq().bellCount.load(), 1);
    EXPECT_FLOAT_EQ (eq().freq[0].load(), secondHz);
    EXPECT_FLOAT_EQ (eq().gain[0].load(), secondGain);
}

// Q runs from 0.3 to 3 here, a narrower range than in the effects drawer. A negative wheel amount
// raises it, the first step from 1 to 1.15, and the loops run long enough to push against both
// limits.
TEST_F (MasterBoxTest, WheelKeepsQWithinItsRangeAndActsOnlyOverABell)
{
    eq().bellCount = 1;
    eq().freq[0] = 1000.0f;
    eq().gain[0] = 0.0f;
    eq().q[0] = 1.0f;
    const auto balls = boxgfx::eqBalls (eq(), box().graphArea, 6.0f);
    const auto bell = std::find_if (balls.begin(), balls.end(), [] (auto& b) { return b.key == boxgfx::kBell1; });
    ASSERT_NE (bell, balls.end());
    MouseGestures m (box());
    m.wheel ({ bell->x, bell->y }, -1.0f);
    EXPECT_NEAR (eq().q[0].load(), 1.15f, 1e-5f);
    for (int i = 0; i < 20; ++i)
        m.wheel ({ bell->x, bell->y }, -1.0f);
    EXPECT_FLOAT_EQ (eq().q[0].load(), 3.0f);
    for (int i = 0; i < 30; ++i)
        m.wheel ({ bell->x, bell->y }, 1.0f);
    EXPECT_FLOAT_EQ (eq().q[0].load(), 0.3f);
    // Taken after the Q changes, so that it can only differ if the wheel over the compressor graph
    // or a fader touched the EQ.
    const int version = eq().version.load();
    m.wheel (box().compGraphArea.getCentre(), 1.0f);
    m.wheel (fader (2), 1.0f);
    EXPECT_EQ (eq().version.load(), version) << "the wheel elsewhere does nothing";
    EXPECT_TRUE (box().eqGestures.empty()) << "a wheel step closes its gestures at once";
}

// First the box has no processor: the mouse must change nothing, the EQ area must not respond and
// painting must leave the image transparent. The level set on the fixture's processor shows that
// nothing reached it by another way.
TEST_F (MasterBoxTest, WithoutAProcessorOrCallbacksTheBoxStaysSafe)
{
    MasterBox lone;
    lone.setSize (192, 172);
    setParam ("level0", -10.0f);
    MouseGestures m (lone);
    m.press (fader (0));
    m.drag (fader (0, 10.0f));
    m.release (fader (0));
    m.doubleClick (fader (0));
    m.wheel (lone.graphArea.getCentre(), 1.0f);
    EXPECT_FLOAT_EQ (paramValue ("level0"), -10.0f);
    EXPECT_EQ (lone.keyAt (lone.graphArea.getCentre()), -1) << "no EQ without a processor";
    juce::Image image (juce::Image::ARGB, 192, 172, true);
    juce::Graphics g (image);
    lone.paint (g);
    // This point lies on the first fader, where a box with a processor would draw.
    EXPECT_EQ (image.getPixelAt (20, 40).getAlpha(), 0) << "draws nothing";

    // With a processor but no callbacks: the strip only repaints, FDBK writes the setting itself.
    lone.processor = processor.get();
    setParam ("instrumentType", 0.0f);
    // Selecting a track goes through a callback, so without one the selection stays at track 0.
    // The click must not fall back to muting the track either.
    m.click (strip (2)); // track 2: this box keeps the faders in track order
    EXPECT_EQ (processor->getInstrumentType(), 0);
    EXPECT_FLOAT_EQ (paramValue ("mute2"), 0.0f);
    const auto cell = lone.fdbkArea.getCentre();
    m.press (cell);
    // 75 of 150 px raise the feedback from 0 to 0.5. With no callback to offer step locks, the
    // drag goes straight to the parameter.
    m.drag (cell - juce::Point<float> (0.0f, 75.0f));
    m.release (cell);
    EXPECT_NEAR (paramValue ("masterFdbk"), 0.5f, 2e-3f);
    m.doubleClick (cell);
    EXPECT_FLOAT_EQ (paramValue ("masterFdbk"), 0.0f);
}
