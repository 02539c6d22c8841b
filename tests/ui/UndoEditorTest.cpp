/*
 * Makes a level change on track 3, moves the selection to 5 and undoes through the editor, which
 * must restore the level and also bring the selection back to 3.
 */
#include <gtest/gtest.h>

#include "state/UndoFixture.h"
#include "ui/PluginEditor.h"

using PerformUndo = kelvotest::UndoFixture;

TEST_F (PerformUndo, EditorShowsTheTrackTheStepWasMadeOn)
{
    const std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditor());
    auto* editor = dynamic_cast<KelvoEditor*> (created.get());
    ASSERT_NE (editor, nullptr);

    setParam ("instrumentType", 3.0f);
    setParam ("level3", -20.0f);
    settle();
    setParam ("instrumentType", 5.0f);
    // Read after the edits, so the one extra change expected below belongs to the undo.
    const int fxChanges = processor->effects.fxChangeCount.load();

    editor->performUndo();
    EXPECT_FLOAT_EQ (paramValue ("level3"), -4.0f);
    EXPECT_EQ (processor->getInstrumentType(), 3);
    EXPECT_EQ (processor->effects.fxChangeCount.load(), fxChanges + 1);

    editor->performUndo(); // nothing left: the selection stays
    EXPECT_EQ (processor->getInstrumentType(), 3);
}
