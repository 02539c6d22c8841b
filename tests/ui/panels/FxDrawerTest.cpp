/*
 * Drives the effects drawer of an editor window with simulated mouse input, then reads the outcome
 * from the processor: its parameters, the atomics in its effects settings and the per-step lock
 * lanes of its pattern. Each test first puts the drawer on a track and page, because what a press
 * does depends on both and on how far the drawer is open. EQ tests ask the drawing code where a
 * handle sits, so they aim at the handle the user would see. Expected values follow from the pixel
 * distance since the press.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <map>

#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/MouseGestures.h"
#include "ui/panels/BoxGraphics.h"

namespace
{
using kelvotest::MouseGestures;

// Counts the host change gestures each parameter opens and closes.
struct GestureLog : juce::AudioProcessorListener
{
    // Values are not recorded, since the tests read them from the parameters; only the gestures
    // need a listener.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // The map creates a missing entry as 0, so a parameter that never opened a gesture reads as 0
    // and can be compared directly.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }
    std::map<int, int> begun, ended;
};

// The effects drawer of a window, fully open on a page, worked with the mouse.
class FxDrawerTest : public kelvotest::EditorTest
{
protected:
    FxDrawer& drawer() { return editor().fxDrawer; }
    // The track number is also the suffix of the parameter ids a test reads afterwards, such as
    // trkWidth3 for track 3. Page and opening are written straight into the drawer, so no gesture
    // is needed to get there.
    void openOn (int page, int track = 0)
    {
        setParam ("instrumentType", (float) track);
        drawer().page = page;
        drawer().openAmount = 1.0f;
    }
    int indexOf (const juce::String& id) { return processor->parameters.getParameter (id)->getParameterIndex(); }
    // Finds where an EQ handle is drawn, in drawer coordinates. The drawer fills in the EQ as it
    // appears at the given step, so with a step index the handle sits at that step's locks, and
    // with -1 at the track's own values. The 12 is the graph's range in dB either way and has to
    // match the drawer's scale, or presses would miss the handle. An unknown key fails the test
    // without stopping it and yields the origin.
    juce::Point<float> eqBall (int key, int step = -1)
    {
        EqSettings shown;
        drawer().eqAtStep (shown, processor->getInstrumentType(), step, nullptr);
        for (const auto& ball : boxgfx::eqBalls (shown, drawer().graphArea, 12.0f))
            if (ball.key == key)
                return { ball.x, ball.y };
        ADD_FAILURE() << "no handle " << key;
        return {};
    }
    DelayFxSettings& delay (int t = 0) { return processor->effects.delayFx[t]; }
    EqSettings& eq (int t = 0) { return processor->effects.trackEq[t]; }
};
} // namespace

// The division parameter is an index from 0 to 8: 0 is 1/2, 2 a quarter, 4 a dotted eighth, 5 an
// eighth and 8 a sixteenth. A plain click adds one, a click with Shift takes one away, and both
// wrap at the ends.
TEST_F (FxDrawerTest, SyncWordStepsThroughTheDivisionsAndFreeTimesSnapToTheNearest)
{
    openOn (0);
    MouseGestures m (drawer());
    const auto sync = drawer().syncArea.getCentre();
    setParam ("dlySync0", 1.0f);
    setParam ("dlyDiv0", 4.0f); // 1/8.
    m.click (sync);
    EXPECT_FLOAT_EQ (paramValue ("dlyDiv0"), 5.0f) << "1/8. becomes 1/8";
    EXPECT_FLOAT_EQ (delay().beats.load(), 0.5f);
    setParam ("dlyDiv0", 4.0f);
    m.click (sync, MouseGestures::left | MouseGestures::shift);
    EXPECT_FLOAT_EQ (paramValue ("dlyDiv0"), 3.0f) << "with Shift 1/8. becomes 1/4T";
    setParam ("dlyDiv0", 8.0f);
    m.click (sync);
    EXPECT_FLOAT_EQ (paramValue ("dlyDiv0"), 0.0f) << "1/16 wraps to 1/2";
    m.click (sync, MouseGestures::left | MouseGestures::shift);
    EXPECT_FLOAT_EQ (paramValue ("dlyDiv0"), 8.0f) << "1/2 with Shift wraps to 1/16";

    // With sync off, a click does not step on from the old index but looks for the division
    // closest to the free time. The tempo is stored times 100, so 12000 means 120 BPM and one beat
    // lasts 60000 / 120 = 500 ms, which is index 2.
    setParam ("dlySync0", 0.0f);
    setParam ("dlyTime0", 500.0f);
    processor->readouts.bpmTimes100 = 12000;
    m.click (sync);
    EXPECT_FLOAT_EQ (paramValue ("dlyDiv0"), 2.0f) << "500 ms at 120 BPM is a quarter";
    EXPECT_TRUE (delay().sync.load());
}

// One drag controls two values: height sets the feedback, sideways movement the time. The time has
// a dead zone of 3 px, so that a mostly vertical drag does not knock the delay out of sync.
TEST_F (FxDrawerTest, EchoBoxDragSetsFeedbackUpAndFreesTheTimeOnlyBeyondThreePixelsSideways)
{
    openOn (0);
    processor->readouts.bpmTimes100 = 12000;
    setParam ("dlySync0", 1.0f);
    setParam ("dlyDiv0", 5.0f); // 1/8: 250 ms
    setParam ("dlyFdbk0", 0.3f);
    MouseGestures m (drawer());
    const juce::Point<float> at (40.0f, 40.0f);
    m.press (at);
    // 150 px of height span a feedback of 1, so 30 px up gives 0.3 + 30 / 150 = 0.5. The sideways
    // 3 px sit exactly on the limit and still count as inside it.
    m.drag (at + juce::Point<float> (3.0f, -30.0f));
    EXPECT_NEAR (delay().feedback.load(), 0.5f, 1e-4f);
    EXPECT_TRUE (delay().sync.load()) << "3 px sideways stays synced";
    // Past the limit the whole 4 px count, not just the one beyond it. 250 px sideways multiply
    // the time by 200, so 4 px turn the synced 250 ms into about 272 ms.
    m.drag (at + juce::Point<float> (4.0f, -30.0f));
    EXPECT_FALSE (delay().sync.load());
    EXPECT_NEAR (delay().timeMs.load(), 250.0f * std::pow (200.0f, 4.0f / 250.0f), 0.5f)
        << "free, from the synced time";
    // 300 px up would give 0.3 + 2 = 2.3; the feedback stops at 0.99, below the point where echoes
    // would no longer die away.
    m.drag (at + juce::Point<float> (4.0f, -300.0f));
    EXPECT_NEAR (delay().feedback.load(), 0.99f, 1e-4f);
    m.release (at);
    // Release has to clear both the dragged key and the list of open gestures, or the host would
    // go on seeing the parameter as held.
    EXPECT_EQ (drawer().dragKey, -1);
    EXPECT_TRUE (drawer().gestures.empty());
}

// Each row presses a cell, drags sideways and releases. The distances are written as value times
// pixels per unit: 60 px for width, 32 for tone and 100 for sidechain. Values close to a resting
// point land exactly on it, which lets the user find neutral by hand.
TEST_F (FxDrawerTest, DriveCellsSnapToTheirRestingValues)
{
    openOn (2, 3);
    MouseGestures m (drawer());
    // Row order matters, because every drag starts from the value the row before left in that
    // parameter. Sidechain is back at 0 when the 30 px drag begins, and width is back at 1 before
    // 300 px ask for 1 + 5 = 6 and stop at 1.5.
    const std::tuple<juce::Point<float>, float, const char*, float> drags[] = {
        { { 110.0f, 40.0f }, 0.04f * 60.0f, "trkWidth3", 1.0f }, // width 1 + 0.04 snaps to 1
        { { 40.0f, 40.0f }, 0.03f * 32.0f, "drvTone3", 0.0f },   // tone 0.03 snaps to 0
        { { 168.0f, 40.0f }, 0.9f, "sc3", 0.0f },                // sidechain 0.009 is off
        { { 168.0f, 40.0f }, 30.0f, "sc3", 0.3f },
        { { 110.0f, 40.0f }, 300.0f, "trkWidth3", 1.5f },
    };
    for (const auto& [at, dx, id, expected] : drags)
    {
        m.press (at);
        m.drag (at + juce::Point<float> (dx, 0.0f));
        m.release (at);
        EXPECT_NEAR (paramValue (id), expected, 1e-5f) << id << " after " << dx << " px";
    }
}

// Dragging the band between its two edges multiplies both frequencies by the same factor. When one
// edge reaches 20 Hz or 20 kHz the other must stop too; limiting each edge by itself would squeeze
// the band.
TEST_F (FxDrawerTest, BandBodyDragKeepsTheEdgesRatioWithinTheAudibleRange)
{
    openOn (1);
    setParam ("rvbHp0", 150.0f);
    setParam ("rvbLp0", 8000.0f);
    MouseGestures m (drawer());
    const juce::Point<float> body (drawer().toneArea.getCentreX(), 55.0f);
    // The hit area depends on where the two edges lie, so this confirms that the press lands on
    // the body and not on an edge handle.
    ASSERT_EQ (drawer().keyAt (body), FxDrawer::kBandBody);
    m.press (body);
    // The upper edge can only grow by 20000 / 8000 = 2.5, so the lower one ends at 150 * 2.5 = 375
    // Hz however far the mouse goes.
    m.drag (body + juce::Point<float> (200.0f, 0.0f));
    EXPECT_NEAR (processor->effects.reverbFx[0].lp.load(), 20000.0f, 1.0f);
    EXPECT_NEAR (processor->effects.reverbFx[0].hp.load(), 150.0f * 20000.0f / 8000.0f, 0.5f);
    // The other way the lower edge stops first: 20 / 150 of 8000 leaves the upper edge near 1067
    // Hz.
    m.drag (body + juce::Point<float> (-200.0f, 0.0f));
    EXPECT_NEAR (processor->effects.reverbFx[0].hp.load(), 20.0f, 0.05f);
    EXPECT_NEAR (processor->effects.reverbFx[0].lp.load(), 8000.0f * 20.0f / 150.0f, 0.5f);
    m.release (body);
}

// A host records automation between the begin and end of a gesture, so a long drag must show up as
// one gesture for every parameter it changes, not one for every mouse event. A parameter the drag
// leaves alone must not open a gesture at all.
TEST_F (FxDrawerTest, BellDragWithoutSelectionHoldsOneGesturePerChangedParameterUntilRelease)
{
    openOn (3, 2);
    GestureLog log;
    processor->addListener (&log);
    MouseGestures m (drawer());
    const juce::Point<float> at (drawer().graphArea.getCentreX(), drawer().graphArea.getCentreY());
    m.press (at);
    EXPECT_EQ (eq (2).bellCount.load(), 1) << "the background adds a bell";
    EXPECT_GT (paramValue ("eq2"), 0.5f) << "touching the EQ switches it on";
    // Two drag events in one press: the second distance replaces the first, so the gain follows
    // from 15 px, not 26. The graph puts 24 dB on 44 px, which makes 15 px about 8.2 dB.
    m.drag (at + juce::Point<float> (30.0f, -11.0f));
    m.drag (at + juce::Point<float> (40.0f, -15.0f));
    EXPECT_NEAR (eq (2).gain[0].load(), 15.0f / 44.0f * 24.0f, 1e-3f) << "the drawer's own +/-12 dB scale";
    EXPECT_NEAR (paramValue ("eq1Gain2"), eq (2).gain[0].load(), 0.01f);
    // In these ids the digit after eq is the bell and the last digit is the track, here track 2.
    const int freq = indexOf ("eq1Freq2"), gain = indexOf ("eq1Gain2");
    EXPECT_EQ (log.begun[freq], 1);
    EXPECT_EQ (log.begun[gain], 1);
    EXPECT_EQ (log.ended[gain], 0) << "held while the button is down";
    EXPECT_EQ (log.begun[indexOf ("eq1Q2")], 0) << "Q did not change";
    m.release (at);
    EXPECT_EQ (log.ended[freq], 1);
    EXPECT_EQ (log.ended[gain], 1);
    // The log is a local object, so it must leave the processor's listener list before it goes out
    // of scope.
    processor->removeListener (&log);
}

// With steps selected, a bell drag goes to the pattern instead of the track's EQ. In the lock
// lanes, NaN means that a step has no lock; lane 0 is the low cut, lanes 2 and 3 the first bell's
// frequency and gain, and lane 4 the second bell's frequency.
TEST_F (FxDrawerTest, WithStepsSelectedBellsWriteOnlyTheirLocksAndDoubleClickClearsThem)
{
    openOn (3);
    eq().bellCount = 1;
    eq().freq[0] = 1000.0f;
    eq().gain[0] = 0.0f;
    // The selection is a bit mask with bit 0 for the first step, so this picks steps 1 and 5. The
    // focused step decides whose values the graph shows.
    editor().selectedSteps = (1u << 0) | (1u << 4);
    editor().focusStep = 0;
    MouseGestures m (drawer());
    const auto ball = eqBall (2, 0);
    m.press (ball);
    m.drag (ball + juce::Point<float> (20.0f, -11.0f));
    m.release (ball + juce::Point<float> (20.0f, -11.0f));

    EXPECT_FLOAT_EQ (eq().freq[0].load(), 1000.0f) << "the track's bell stays";
    EXPECT_FLOAT_EQ (eq().gain[0].load(), 0.0f);
    auto& lanes = processor->pattern.plEq[0];
    // Both selected steps get the same value, 11 px * 24 / 44 = 6 dB. The lanes of the handles
    // that were not dragged have to stay NaN, or those settings would be frozen on these steps.
    for (const int s : { 0, 4 })
    {
        EXPECT_NEAR (lanes[3][s].load(), 6.0f, 1e-3f) << "step " << s + 1;
        EXPECT_GT (lanes[2][s].load(), 1000.0f);
        EXPECT_TRUE (std::isnan (lanes[0][s].load()) && std::isnan (lanes[4][s].load()));
    }
    EXPECT_TRUE (std::isnan (lanes[3][1].load())) << "unselected steps keep no lock";

    lanes[0][4].store (300.0f); // a low-cut lock the double-click must keep
    // The handle is looked up again because step 1 now shows its lock, which moved it away from
    // the earlier point.
    const auto locked = eqBall (2, 0);
    m.doubleClick (locked);
    for (const int s : { 0, 4 })
        EXPECT_TRUE (std::isnan (lanes[2][s].load()) && std::isnan (lanes[3][s].load())) << "step " << s + 1;
    EXPECT_FLOAT_EQ (lanes[0][4].load(), 300.0f);
    EXPECT_EQ (eq().bellCount.load(), 1) << "with a selection the bell itself stays";
}

// The EQ has room for two bells. The version check makes sure that a refused click does not
// announce a change either.
TEST_F (FxDrawerTest, WheelKeepsQWithinItsRangeAndAThirdBellIsRefused)
{
    openOn (3);
    MouseGestures m (drawer());
    const juce::Point<float> left (40.0f, 30.0f), right (150.0f, 50.0f);
    m.click (left);
    m.click (right);
    ASSERT_EQ (eq().bellCount.load(), 2);
    const int version = eq().version.load();
    juce::Point<float> empty (100.0f, 58.0f);
    // Key 9 is the graph's background. Without this check, a click that happened to hit a handle
    // would also leave the count at two and prove nothing.
    ASSERT_EQ (drawer().keyAt (empty), 9);
    m.click (empty);
    EXPECT_EQ (eq().bellCount.load(), 2);
    EXPECT_EQ (eq().version.load(), version) << "nothing changes";

    // Turning the wheel by a positive amount lowers Q and a negative one raises it. Forty steps
    // are more than the range from 0.3 to 10 takes, so the later ones push against the limit.
    const auto bell = eqBall (2);
    for (int i = 0; i < 40; ++i)
        m.wheel (bell, 1.0f);
    EXPECT_FLOAT_EQ (eq().q[0].load(), 0.3f);
    for (int i = 0; i < 40; ++i)
        m.wheel (bell, -1.0f);
    EXPECT_FLOAT_EQ (eq().q[0].load(), 10.0f);
    EXPECT_TRUE (drawer().gestures.empty()) << "each wheel step is a whole gesture";
    EXPECT_NEAR (paramValue ("eq1Q0"), 10.0f, 1e-3f);
}

// Bells are numbered without gaps, so removing the first turns the second into the first. Its
// settings move from slot 1 to slot 0 and its locks from lane 4 to lane 2. A lock left behind in
// lane 4 would belong to a bell that no longer exists.
TEST_F (FxDrawerTest, RemovingTheFirstBellMovesTheSecondAndItsLocksDown)
{
    openOn (3);
    eq().bellCount = 2;
    eq().freq[0] = 200.0f;
    eq().freq[1] = 5000.0f;
    eq().gain[1] = 4.0f;
    processor->pattern.plEq[0][4][7].store (4500.0f);
    MouseGestures m (drawer());
    // No steps are selected, so here the double-click removes the bell itself instead of just its
    // locks.
    m.doubleClick (eqBall (2));
    EXPECT_EQ (eq().bellCount.load(), 1);
    EXPECT_FLOAT_EQ (eq().freq[0].load(), 5000.0f);
    EXPECT_FLOAT_EQ (eq().gain[0].load(), 4.0f);
    EXPECT_FLOAT_EQ (processor->pattern.plEq[0][2][7].load(), 4500.0f);
    EXPECT_TRUE (std::isnan (processor->pattern.plEq[0][4][7].load()));
}

// The point lies within the EQ graph, where a click on an open drawer adds a bell and switches the
// EQ on. An unchanged bell count, switch and hover therefore show that every event was ignored.
TEST_F (FxDrawerTest, BelowHalfOpenPressesWheelAndDoubleClicksDoNothing)
{
    openOn (3);
    drawer().openAmount = 0.45f;
    MouseGestures m (drawer());
    const juce::Point<float> at (60.0f, 30.0f);
    m.click (at);
    m.doubleClick (at);
    m.wheel (at, 1.0f);
    m.move (at);
    EXPECT_EQ (eq().bellCount.load(), 0);
    EXPECT_EQ (drawer().hover, -1);
    EXPECT_LT (paramValue ("eq0"), 0.5f);
}

// All values start away from their defaults, so each check proves a reset. The echo box resets
// sync, time and feedback together; 0.75 beats is the dotted eighth, which lasts 375 ms at 120
// BPM.
TEST_F (FxDrawerTest, DoubleClicksResetTheDelayAndReverbToTheirDefaults)
{
    openOn (0);
    setParam ("dlySync0", 0.0f);
    setParam ("dlyTime0", 900.0f);
    setParam ("dlyFdbk0", 0.8f);
    setParam ("dlyHp0", 700.0f);
    MouseGestures m (drawer());
    m.doubleClick ({ 40.0f, 40.0f });
    // A double-click arrives while the button is down, and the gestures it opens stay open until
    // this release.
    m.release ({ 40.0f, 40.0f });
    EXPECT_TRUE (delay().sync.load());
    EXPECT_FLOAT_EQ (delay().beats.load(), 0.75f);
    EXPECT_NEAR (delay().timeMs.load(), 375.0f, 0.01f);
    EXPECT_NEAR (delay().feedback.load(), 0.52f, 1e-5f);
    m.doubleClick ({ 110.0f, 70.0f }); // the band's low value text
    EXPECT_NEAR (delay().hp.load(), 100.0f, 0.01f);
    m.release ({ 110.0f, 70.0f });
    EXPECT_TRUE (drawer().gestures.empty()) << "the click's release ends what the double-click opened";
}

// Each row names a page, a track, a point and the key expected there, with -1 for a point that
// belongs to nothing. The same point can mean different things: at 70, 10 the delay page has its
// sync word and the reverb page has nothing.
TEST_F (FxDrawerTest, HitTestFindsEachPagesAreas)
{
    setParam ("dlyHp0", 100.0f);
    setParam ("dlyLp0", 6000.0f);
    // Works out the centre of the band's low handle, which rides on the curve: x comes from the
    // edge frequency and y from the curve's level at that same frequency. The edges passed in must
    // equal the parameters set above, or the point would miss the handle.
    const auto lowBall = [this] (bool gentle, float low, float high)
    {
        const auto& area = drawer().toneArea;
        return juce::Point<float> (boxgfx::xOfFrequency (area, low),
                                   boxgfx::toneLevelY (area, boxgfx::toneShapeDb (low, low, high, gentle)));
    };
    const std::tuple<int, int, juce::Point<float>, int> cases[] = {
        { 0, 0, { 70.0f, 10.0f }, FxDrawer::kSyncWord },
        { 0, 0, { 20.0f, 70.0f }, FxDrawer::kTimeText },
        { 0, 0, { 80.0f, 70.0f }, FxDrawer::kFeedbackText },
        { 0, 0, { 170.0f, 70.0f }, FxDrawer::kHighText },
        { 0, 0, { 9.0f, 40.0f }, FxDrawer::kEchoBox },
        { 0, 0, lowBall (false, 100.0f, 6000.0f), 0 },
        { 0, 0, { 140.0f, 55.0f }, FxDrawer::kBandBody },
        { 0, 0, { 186.0f, 55.0f }, -1 },
        { 1, 0, { 20.0f, 70.0f }, FxDrawer::kPreDelayText },
        { 1, 0, { 85.0f, 70.0f }, FxDrawer::kSizeText },
        { 1, 0, { 70.0f, 30.0f }, FxDrawer::kSizeBox },
        { 1, 0, { 20.0f, 30.0f }, FxDrawer::kPreDelayBox },
        { 1, 0, { 70.0f, 10.0f }, -1 },
        { 2, 0, { 40.0f, 40.0f }, FxDrawer::kToneCell },
        { 2, 0, { 120.0f, 20.0f }, FxDrawer::kWidthCell },
        { 2, 0, { 170.0f, 40.0f }, -1 }, // the kick has no sidechain
        { 2, 5, { 170.0f, 40.0f }, FxDrawer::kSidechainCell },
        { 2, 5, { 170.0f, 70.0f }, -1 },
    };
    for (const auto& [page, track, at, key] : cases)
    {
        // Page and track are set for every row because the hit test reads both; the sidechain
        // cell, for instance, exists on track 5 but not on track 0.
        openOn (page, track);
        EXPECT_EQ (drawer().keyAt (at), key) << "page " << page << " track " << track << " at " << at.toString();
    }
}
