/*
 * Tests how edits become undo steps and how undoing them changes the processor. undoWatch compares
 * the current state with a baseline and records a step once a change has held still between two
 * polls; passing false absorbs the change into the baseline instead. performUndo takes back the
 * newest step and returns the track selected at that time, or -1 when there is none. The last
 * group drives the same mechanism through UndoPoll, which decides from ticks, clock, mouse and
 * page when to poll and whether to record.
 */
#include <gtest/gtest.h>

#include "platform/RelaxedOrder.h"
#include "state/StateFixture.h"
#include "state/UndoFixture.h"
#include "state/UndoPoll.h"

namespace
{
using kelvotest::UndoFixture;
using UndoWatch = UndoFixture;
using PerformUndo = UndoFixture;
} // namespace

TEST_F (UndoWatch, FirstPollOnlyTakesTheBaseline)
{
    // The fixture has already polled its processor once, so a fresh one is needed to start without
    // a baseline.
    processor = std::make_unique<KelvoProcessor>(); // no poll yet
    setParam ("level2", -10.0f);
    processor->undoWatch (true);
    EXPECT_TRUE (processor->undo.undoBaseline.isValid());
    // If the baseline had kept the old level, these two polls would have recorded a step.
    settle();
    EXPECT_EQ (steps(), 0u) << "a change before the first poll is part of the baseline";
}

TEST_F (UndoWatch, SettledEditBecomesOneStep)
{
    setParam ("level2", -10.0f);
    processor->undoWatch (true);
    EXPECT_EQ (steps(), 0u) << "not settled after one poll";
    processor->undoWatch (true);
    ASSERT_EQ (steps(), 1u);
    for (int i = 0; i < 3; ++i)
        processor->undoWatch (true);
    EXPECT_EQ (steps(), 1u) << "a recorded change is the new baseline";

    // A step holds the state before and after the edit as trees, in which a parameter is a child
    // found by its id. Here level2 goes from its initial -4 to -10.
    const auto& step = processor->undo.undoSteps.back();
    EXPECT_FLOAT_EQ ((float) step.before.getChildWithProperty ("id", "level2").getProperty ("value"), -4.0f);
    EXPECT_FLOAT_EQ ((float) step.after.getChildWithProperty ("id", "level2").getProperty ("value"), -10.0f);
}

TEST_F (UndoWatch, ChangeStillMovingWaitsForTheNextPoll)
{
    // Each poll sees a value that differs from the one before, so waiting starts again: 1, 2, 3,
    // 4, 5. The sixth poll finds 5 a second time and records one step, whose earlier value is 0
    // and not 4.
    for (int i = 1; i <= 5; ++i)
    {
        setParam ("pitch1", (float) i);
        processor->undoWatch (true);
    }
    EXPECT_EQ (steps(), 0u);
    processor->undoWatch (true);
    ASSERT_EQ (steps(), 1u);
    EXPECT_FLOAT_EQ (
        (float) processor->undo.undoSteps[0].before.getChildWithProperty ("id", "pitch1").getProperty ("value"), 0.0f);
}

TEST_F (UndoWatch, ChangeWithoutRecentUserInputIsAbsorbed)
{
    setParam ("level2", -10.0f);
    settle (false);
    EXPECT_EQ (steps(), 0u);
    // Even with user input now reported, nothing differs from the baseline, so the absorbed edit
    // cannot turn up late.
    settle (true);
    EXPECT_EQ (steps(), 0u) << "the baseline moved with the absorbed change";
}

TEST_F (UndoWatch, WidthTrackSelectionAndPerformanceSwitchesNeverMakeAStep)
{
    const struct
    {
        const char* name;
        std::function<void (KelvoProcessor&)> change;
    } cases[] = {
        { "editor width", [] (KelvoProcessor& p) { p.setStateProperty ("editorWidth", 812); } },
        { "selected track", [] (KelvoProcessor& p) { kelvotest::setParameter (p, "instrumentType", 5.0f); } },
        { "looper", [] (KelvoProcessor& p) { kelvotest::setParameter (p, "repeat3", 1.0f); } },
        { "tape stop", [] (KelvoProcessor& p) { kelvotest::setParameter (p, "tapeStop7", 1.0f); } },
    };
    // The changes pile up on one processor, so each case also shows that the earlier ones left
    // nothing pending.
    for (const auto& c : cases)
    {
        c.change (*processor);
        settle();
        EXPECT_EQ (steps(), 0u) << c.name;
    }

    setParam ("level4", -12.0f); // while an ordinary edit still counts
    settle();
    EXPECT_EQ (steps(), 1u);
}

TEST_F (UndoWatch, KeepsTheNewestHundredSteps)
{
    // The edits run from 0.2 to 20.2 in 101 steps. The limit drops only the oldest, 0 to 0.2, so
    // the first remaining step starts at 0.2.
    for (int i = 1; i <= 101; ++i)
    {
        setParam ("pitch0", (float) i * 0.2f);
        settle();
    }
    ASSERT_EQ ((int) steps(), UndoHistory::kMaxUndoSteps);
    EXPECT_NEAR (
        (float) processor->undo.undoSteps.front().before.getChildWithProperty ("id", "pitch0").getProperty ("value"),
        0.2f, 1.0e-4f)
        << "the step from 0 to the first value was dropped";

    // Undoing all the steps leads from 20.2 back to 0.2. The value 0 can no longer be reached, and
    // one more undo returns -1 without moving the parameter.
    for (int i = 0; i < UndoHistory::kMaxUndoSteps; ++i)
        EXPECT_GE (processor->performUndo(), 0) << "undo " << i + 1;
    EXPECT_NEAR (paramValue ("pitch0"), 0.2f, 1.0e-4f);
    EXPECT_EQ (processor->performUndo(), -1);
    EXPECT_NEAR (paramValue ("pitch0"), 0.2f, 1.0e-4f);
}

TEST_F (PerformUndo, RevertsTheNewestStepFirst)
{
    setParam ("level2", -10.0f);
    settle();
    setParam ("pitch5", 7.0f);
    settle();
    ASSERT_EQ (steps(), 2u);

    EXPECT_GE (processor->performUndo(), 0);
    EXPECT_FLOAT_EQ (paramValue ("pitch5"), 0.0f);
    EXPECT_FLOAT_EQ (paramValue ("level2"), -10.0f);

    EXPECT_GE (processor->performUndo(), 0);
    EXPECT_FLOAT_EQ (paramValue ("level2"), -4.0f);

    // The complete state is compared as text, so a change to something other than the two
    // parameters would show as well.
    const auto before = kelvotest::completeStateText (*processor);
    EXPECT_EQ (processor->performUndo(), -1);
    EXPECT_EQ (kelvotest::completeStateText (*processor), before) << "an undo without steps changes nothing";
}

TEST_F (PerformUndo, UndoesAnEditNotYetPolled)
{
    // No poll runs between these edits and the undo, so performUndo has to pick up the pending
    // change itself. Parameter and pattern are reverted together by one call, and no step is left
    // over.
    setParam ("level2", -10.0f);
    auto d = processor->pattern.getStepData (3, 6);
    d.on = true;
    processor->pattern.setStepData (3, 6, d);

    EXPECT_GE (processor->performUndo(), 0);
    EXPECT_FLOAT_EQ (paramValue ("level2"), -4.0f);
    EXPECT_FALSE (processor->pattern.getStepData (3, 6).on);
    EXPECT_TRUE (processor->undo.undoSteps.empty());
}

TEST_F (PerformUndo, KeepsWhatChangedSinceElsewhere)
{
    setParam ("level2", -10.0f);
    settle();
    // From here on the state moves away from what the step recorded. Undo must revert only what
    // the step itself changed, not restore its whole earlier state.
    setParam ("comp", 0.5f); // absorbed: no recent user input
    processor->setStateProperty ("slotName6", "Toms");
    settle (false);
    setParam ("instrumentType", 4.0f); // selection, width and looper are never reverted
    processor->setStateProperty ("editorWidth", 777);
    setParam ("repeat1", 1.0f);
    // User input is reported here, yet the count stays at 1 because selection, width and looper do
    // not make steps.
    settle();
    ASSERT_EQ (steps(), 1u);

    EXPECT_GE (processor->performUndo(), 0);
    EXPECT_FLOAT_EQ (paramValue ("level2"), -4.0f);
    EXPECT_FLOAT_EQ (paramValue ("comp"), 0.5f);
    EXPECT_EQ (processor->getStateProperty ("slotName6").toString(), "Toms");
    EXPECT_EQ (processor->getInstrumentType(), 4);
    EXPECT_EQ ((int) processor->getStateProperty ("editorWidth"), 777);
}

TEST_F (PerformUndo, RevertsAttributesTheStepChanged)
{
    // A step that turns step 2 of track 6 on and names a user track, then a later change to the same
    // pattern that is absorbed: undo still returns the pattern to the step's earlier value.
    const auto activeBefore = processor->pattern.activeMask[6].load (relaxed);
    processor->pattern.activeMask[6].store (activeBefore | 0x2u, relaxed);
    processor->setStateProperty ("slotName7", "Perc");
    settle();
    processor->pattern.activeMask[6].store (activeBefore | 0x6u, relaxed);
    settle (false);
    ASSERT_EQ (steps(), 1u);

    EXPECT_GE (processor->performUndo(), 0);
    EXPECT_EQ (processor->pattern.activeMask[6].load (relaxed), activeBefore);
    EXPECT_FALSE (processor->getStateProperty ("slotName7").isString()) << "an attribute the step added goes";
}

TEST_F (PerformUndo, BringsBackAnAttributeTheStepRemoved)
{
    processor->setStateProperty ("slotName6", "Toms");
    // The name is absorbed into the baseline first, which leaves its removal as the only recorded
    // step.
    settle (false);
    processor->removeStateProperty ("slotName6");
    settle();
    ASSERT_EQ (steps(), 1u);
    EXPECT_GE (processor->performUndo(), 0);
    EXPECT_EQ (processor->getStateProperty ("slotName6").toString(), "Toms");
}

TEST_F (PerformUndo, RevertIsNotItselfAStep)
{
    setParam ("level2", -10.0f);
    settle();
    processor->performUndo();
    // The undo moved level2 from -10 to -4, which would look like a new edit if the baseline had
    // not moved with it.
    settle();
    EXPECT_EQ (steps(), 0u);
}

TEST_F (PerformUndo, ReturnsTheTrackSelectedWhenTheStepWasMade)
{
    // The selection makes no step of its own, but the edit that follows records track 3. Selecting
    // track 5 later does not alter that record.
    setParam ("instrumentType", 3.0f);
    setParam ("level3", -20.0f);
    settle();
    setParam ("instrumentType", 5.0f);
    settle();
    EXPECT_EQ (processor->performUndo(), 3);
    EXPECT_EQ (processor->getInstrumentType(), 5) << "the processor leaves the selection to the editor";
}

//==============================================================================
namespace
{
// The undo poll with a hand-driven clock, mouse and synthesis page.
class UndoPollTest : public kelvotest::ProcessorTest
{
protected:
    // The callbacks read the fixture's members on each call, so a test changes time, mouse or page
    // simply by assigning to them.
    void SetUp() override
    {
        ProcessorTest::SetUp();
        poll = std::make_unique<UndoPoll> (
            *processor,
            UndoPoll::Inputs { [this] { return nowMs; }, [this] { return mouseDown; }, [this] { return synthOpen; } });
    }

    // The poll works on the processor, so it is destroyed before the base fixture is torn down.
    void TearDown() override
    {
        poll.reset();
        ProcessorTest::TearDown();
    }

    // Ticks until a step appears; the number of ticks taken, or -1 within the limit.
    int ticksUntilStep (int limit)
    {
        const auto before = processor->undo.undoSteps.size();
        for (int i = 1; i <= limit; ++i)
        {
            poll->timerTick();
            if (processor->undo.undoSteps.size() != before)
                return i;
        }
        return -1;
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            poll->timerTick();
    }

    double nowMs = 100000.0;
    bool mouseDown = false, synthOpen = false;
    std::unique_ptr<UndoPoll> poll;
};
} // namespace

TEST_F (UndoPollTest, PollsOnEverySixthTick)
{
    ticks (5);
    EXPECT_FALSE (processor->undo.undoBaseline.isValid());
    ticks (1);
    EXPECT_TRUE (processor->undo.undoBaseline.isValid());

    poll->noteUserInput();
    setParam ("level0", -8.0f);
    // The count starts right after a poll: six ticks lead to the poll that sees the change, and
    // six more to the one that finds it settled.
    EXPECT_EQ (ticksUntilStep (100), 12) << "one poll sees the change, the next records it";
    EXPECT_TRUE (poll->canUndo());
}

TEST_F (UndoPollTest, KnobDragIsOneStepAndUndoReturnsTheKnob)
{
    setParam ("shuffle", 0.2f);
    ticks (6); // baseline with the knob at 0.2

    mouseDown = true;
    poll->noteUserInput();
    // Thirty moves of two ticks make 60 ticks, enough for ten polls if the button were up. The
    // knob ends at 0.8 without any of the positions between being recorded.
    for (int i = 1; i <= 30; ++i)
    {
        setParam ("shuffle", 0.2f + 0.02f * (float) i);
        ticks (2);
    }
    EXPECT_TRUE (processor->undo.undoSteps.empty()) << "no poll while the button is held";
    mouseDown = false;
    poll->noteUserInput();
    // Ten polls after the release still give one step, from 0.2 to 0.8.
    ticks (60);
    ASSERT_EQ (processor->undo.undoSteps.size(), 1u);

    processor->performUndo();
    EXPECT_NEAR (paramValue ("shuffle"), 0.2f, 1.0e-6f);
}

TEST_F (UndoPollTest, SynthesisPageStopsThePoll)
{
    ticks (6);
    synthOpen = true;
    poll->noteUserInput();
    setParam ("level0", -8.0f);
    EXPECT_EQ (ticksUntilStep (60), -1);
    // The clock has not moved, so the input is still recent and the edit held back is recorded
    // once the page closes.
    synthOpen = false;
    EXPECT_GT (ticksUntilStep (60), 0);
}

TEST_F (UndoPollTest, OnlyChangesWithinThreeSecondsOfUserInputAreRecorded)
{
    const struct
    {
        // The limit itself is excluded: 2999 ms is recent enough and 3000 ms is not.
        double ageMs;
        bool recorded;
    } cases[] = { { 0.0, true }, { 2999.0, true }, { 3000.0, false }, { 60000.0, false } };

    ticks (6);
    float level = -5.0f;
    for (const auto& c : cases)
    {
        poll->noteUserInput();
        // Time advances between the input and the edit and then stands still, so both polls see
        // the same age.
        nowMs += c.ageMs;
        // Each case uses a new level, -6, -7, -8 and -9, so there is a real difference from the
        // baseline.
        setParam ("level0", level -= 1.0f);
        const auto before = processor->undo.undoSteps.size();
        ticks (12);
        EXPECT_EQ (processor->undo.undoSteps.size() - before, c.recorded ? 1u : 0u) << c.ageMs << " ms";
        // Two more polls show that a recorded change is not recorded twice and an absorbed one
        // does not appear later.
        ticks (12);
        EXPECT_EQ (processor->undo.undoSteps.size() - before, c.recorded ? 1u : 0u) << c.ageMs << " ms, absorbed";
    }
}
