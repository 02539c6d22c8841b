/*
 * Drives the editor's input watch directly with made-up mouse events and reads back the time it
 * stamps in lastUserInputMs. The editor's clock is swapped for a plain number that each test moves
 * by hand, so a stamp shows exactly which event caused it. One test covers the kinds of event, the
 * other which window an event came from.
 */
#include <gtest/gtest.h>

#include "host/EditorSnapshot.h"
#include "support/EditorFixture.h"
#include "support/Mouse.h"

namespace
{
// The window's global mouse listener, fed the events of several windows.
class UserInputWatchTest : public kelvotest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The lambda reads the member at each call, so assigning now later moves the editor's
        // clock at once.
        editor().nowMs = [this] { return now; };
    }
    double now = 5000.0;
};
} // namespace

TEST_F (UserInputWatchTest, PressesReleasesDragsAndWheelsInTheWindowCountAsInput)
{
    auto& watch = editor().userInputWatch;
    const auto inWindow = kelvotest::mouseAt (editor().stepGrid, { 20.0f, 60.0f });
    watch.mouseDown (inWindow);
    EXPECT_EQ (editor().lastUserInputMs, 5000.0);
    // The clock moves before the pointer does; a move wrongly counted would read 6000 instead of
    // 5000.
    now = 6000.0;
    watch.mouseMove (inWindow);
    EXPECT_EQ (editor().lastUserInputMs, 5000.0) << "moving the pointer is not an edit";
    watch.mouseDrag (inWindow);
    EXPECT_EQ (editor().lastUserInputMs, 6000.0);
    now = 7000.0;
    watch.mouseWheelMove (inWindow, {});
    EXPECT_EQ (editor().lastUserInputMs, 7000.0);
}

TEST_F (UserInputWatchTest, AWindowWithoutAnEditorCountsAndAnotherEditorsWindowDoesNot)
{
    auto& watch = editor().userInputWatch;
    juce::Component popup, inside;
    popup.addAndMakeVisible (inside);
    watch.mouseUp (kelvotest::mouseAt (inside, { 1.0f, 1.0f }));
    EXPECT_EQ (editor().lastUserInputMs, 5000.0) << "a popup opened from the window is the window's";

    KelvoProcessor other;
    juce::Component otherWindow;
    EditorSnapshot otherEditor (other);
    otherWindow.addAndMakeVisible (otherEditor.editor());
    // Without this step a wrongly counted press would stamp 5000 again and go unnoticed.
    now = 9000.0;
    watch.mouseDown (kelvotest::mouseAt (otherEditor.editor().stepGrid, { 1.0f, 1.0f }));
    EXPECT_EQ (editor().lastUserInputMs, 5000.0);
    otherWindow.removeChildComponent (&otherEditor.editor());
}
