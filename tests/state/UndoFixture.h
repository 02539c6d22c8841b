#pragma once
#include "support/ProcessorFixture.h"

namespace kelvotest
{
// A fresh processor whose undo baseline is taken; the test thread is the message thread, so
// setParam counts as the user's edit.
class UndoFixture : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        processor->undoWatch (true);
    }

    // Two polls: the first sees the change, the second finds it settled.
    void settle (bool commit = true)
    {
        processor->undoWatch (commit);
        processor->undoWatch (commit);
    }

    size_t steps() const { return processor->undo.undoSteps.size(); }
};
} // namespace kelvotest
