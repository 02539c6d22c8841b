/*
 * Checks that undo takes back the user's edits and leaves alone parameter changes made on another
 * thread. The test thread acts as the user, and a helper runs a short-lived second thread as the
 * host. The cases place automation inside a drag, on its own, and right after an undo, then look
 * at the recorded steps and at the values an undo leaves.
 */
#include <gtest/gtest.h>
#include <thread>

#include "support/ProcessorFixture.h"
#include "state/UndoPoll.h"

namespace
{
// Host automation arrives on the host's own threads while the user works in the editor.
class UndoThreads : public kelvotest::ProcessorTest
{
protected:
    // Sends 21 values from start to end, converted to the 0 to 1 range that setValueNotifyingHost
    // expects. The thread is joined before returning, so all the automation has happened by then
    // and the test's order is fixed.
    void automateFromAnotherThread (const juce::String& id, float from, float to)
    {
        auto* param = processor->parameters.getParameter (id);
        std::thread host (
            [=]
            {
                for (int i = 0; i <= 20; ++i)
                    param->setValueNotifyingHost (param->convertTo0to1 (from + (to - from) * (float) i / 20.0f));
            });
        host.join();
    }
};
} // namespace

TEST_F (UndoThreads, AutomationDuringADragStaysOutOfTheStep)
{
    // The callbacks hold references to these two variables, so they are declared before the poll
    // and outlive it.
    double nowMs = 5000.0;
    bool mouseDown = false;
    UndoPoll poll (*processor, { [&] { return nowMs; }, [&] { return mouseDown; }, [] { return false; } });

    setParam ("shuffle", 0.2f);
    for (int i = 0; i < 6; ++i)
        poll.timerTick();
    ASSERT_TRUE (processor->undo.undoBaseline.isValid());

    mouseDown = true;
    poll.noteUserInput();
    for (int i = 1; i <= 12; ++i)
    {
        setParam ("shuffle", 0.2f + 0.05f * (float) i);
        // The automation falls in the middle of the drag, so both changes are pending when polling
        // resumes.
        if (i == 6)
            automateFromAnotherThread ("level5", -4.0f, -18.0f);
        for (int t = 0; t < 3; ++t)
            poll.timerTick();
        nowMs += 100.0;
    }
    mouseDown = false;
    poll.noteUserInput();
    for (int i = 0; i < 30; ++i)
        poll.timerTick();

    ASSERT_EQ (processor->undo.undoSteps.size(), 1u);
    const auto& step = processor->undo.undoSteps[0];
    // level5 went from -4 to -18 during the drag, yet both sides of the step must show the same
    // value.
    EXPECT_EQ (step.before.getChildWithProperty ("id", "level5").getProperty ("value"),
               step.after.getChildWithProperty ("id", "level5").getProperty ("value"))
        << "the automated parameter is not part of the step";

    processor->performUndo();
    EXPECT_NEAR (paramValue ("shuffle"), 0.2f, 1.0e-6f);
    EXPECT_FLOAT_EQ (paramValue ("level5"), -18.0f);
}

TEST_F (UndoThreads, AutomationAloneIsAbsorbedEvenRightAfterUserInput)
{
    // Passing true reports recent user input, so only the thread that made the change can tell it
    // apart from an edit.
    processor->undoWatch (true);
    automateFromAnotherThread ("level1", -4.0f, -9.0f);
    processor->undoWatch (true);
    processor->undoWatch (true);
    EXPECT_TRUE (processor->undo.undoSteps.empty());
    // performUndo picks up edits not yet polled, and it must not take the automation for one.
    EXPECT_EQ (processor->performUndo(), -1);
    EXPECT_FLOAT_EQ (paramValue ("level1"), -9.0f);
}

TEST_F (UndoThreads, ParametersAnUndoSetAreNotCountedAsTheUsersNextEdit)
{
    processor->undoWatch (true);
    setParam ("level1", -10.0f);
    processor->undoWatch (true);
    processor->undoWatch (true);
    processor->performUndo(); // moves level1 back on the message thread

    // Automation and a real edit now wait for the same poll. If the undo's own write had marked
    // level1 as touched by the user, the new step would include it and the next undo would pull it
    // away from -16.
    automateFromAnotherThread ("level1", -4.0f, -16.0f);
    setParam ("pitch4", 5.0f);
    processor->undoWatch (true);
    processor->undoWatch (true);
    ASSERT_EQ (processor->undo.undoSteps.size(), 1u);
    processor->performUndo();
    EXPECT_FLOAT_EQ (paramValue ("pitch4"), 0.0f);
    EXPECT_FLOAT_EQ (paramValue ("level1"), -16.0f) << "the automation is not part of the user's step";
}
