#pragma once
#include "host/EditorSnapshot.h"
#include "support/ProcessorFixture.h"

namespace kelvotest
{
// A fresh processor and its window, driven by hand: frames from a hand-driven source, timer ticks when asked.
class EditorTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        window = std::make_unique<EditorSnapshot> (*processor);
    }
    void TearDown() override
    {
        window.reset();
        ProcessorTest::TearDown();
    }
    KelvoEditor& editor() { return window->editor(); }

    std::unique_ptr<EditorSnapshot> window;
};
} // namespace kelvotest
