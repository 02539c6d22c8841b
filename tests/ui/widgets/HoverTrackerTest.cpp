/*
 * Checks that a HoverTracker keeps its owner's hover variable equal to the part under the pointer,
 * and repaints the owner only when that value changes. The tracker is built from the component,
 * the variable, a value meaning no part, and a function from a point to a part; the owner then
 * forwards its mouse moves and exits to it. A repaint probe counts what each step causes. One test
 * goes through a component's mouse handlers inside a window, the other calls the tracker directly
 * with text as the part type.
 */
#include <gtest/gtest.h>
#include <vector>

#include "support/Mouse.h"
#include "support/MouseGestures.h"
#include "support/RepaintProbe.h"
#include "ui/widgets/HoverTracker.h"

namespace
{
using kelvotest::MouseGestures;

// A 100 x 50 view with two parts and a gap between them: part 0 left of x 40, part 1 from x 60.
struct TwoPartView : juce::Component
{
    // Declared before the tracker, which is built from it; members are initialised in this order.
    // It starts at -1, the same value the tracker uses for no part.
    int hover = -1;
    // The left limit is exclusive and the right one inclusive: 39.9 is part 0, 40 to just under 60
    // is the gap, and 60 is part 1. The height plays no role.
    HoverTracker<int> tracker { *this, hover, -1, [] (juce::Point<float> p) {
                                   return p.x < 40.0f ? 0 : p.x >= 60.0f ? 1 : -1;
                               } };

    void mouseMove (const juce::MouseEvent& e) override { tracker.pointerAt (e.position); }
    void mouseExit (const juce::MouseEvent&) override { tracker.pointerLeft(); }
};
} // namespace

TEST (HoverTracker, RepaintsTheViewOnlyWhenThePartUnderThePointerChanges)
{
    juce::Component window;
    window.setBounds (0, 0, 300, 200);
    window.setVisible (true);
    TwoPartView view;
    view.setBounds (40, 30, 100, 50);
    window.addAndMakeVisible (view);
    kelvotest::RepaintProbe probe (window); // a repaint of the view marks its area on the window

    // Given in the window's coordinates, where the probe sits. A change repaints the whole view,
    // not just the part that was entered or left.
    const juce::Rectangle<int> wholeView { 40, 30, 100, 50 };
    const juce::Point<float> offTheView { 150.0f, 10.0f };
    struct Step
    {
        const char* what;
        bool leaves;
        juce::Point<float> at;
        int part;
        bool repaints;
    };
    // Each step starts from the part the one before left, so the order matters: the second is
    // silent only because the first already reached part 0. Entering the gap repaints because
    // going from 1 to -1 is a change, while a second exit finds -1 already set.
    const Step steps[] = {
        { "onto part 0", false, { 10.0f, 10.0f }, 0, true },
        { "across part 0", false, { 35.0f, 40.0f }, 0, false },
        { "onto part 1", false, { 60.0f, 5.0f }, 1, true },
        { "into the gap", false, { 50.0f, 5.0f }, -1, true },
        { "along the gap", false, { 45.0f, 25.0f }, -1, false },
        { "back onto part 1", false, { 99.0f, 49.0f }, 1, true },
        { "off the view", true, offTheView, -1, true },
        { "off again", true, offTheView, -1, false },
    };

    MouseGestures m (view);
    for (const auto& step : steps)
    {
        // Cleared before each step, so the count belongs to that step alone.
        probe.reset();
        if (step.leaves)
            view.mouseExit (kelvotest::mouseAt (view, step.at, {}));
        else
            m.move (step.at);
        EXPECT_EQ (view.hover, step.part) << step.what;
        if (step.repaints)
        {
            ASSERT_EQ (probe.count(), 1) << step.what;
            EXPECT_EQ (probe.areas().getBounds(), wholeView) << step.what;
        }
        else
        {
            EXPECT_EQ (probe.count(), 0) << step.what;
        }
    }
}

TEST (HoverTracker, FollowsPartsNamedByText)
{
    juce::Component view;
    view.setBounds (0, 0, 100, 20);
    view.setVisible (true);
    juce::String hover;
    HoverTracker<juce::String> tracker { view, hover, {}, [] (juce::Point<float> p) {
                                            return p.x < 50.0f ? juce::String ("new") : juce::String ("vary");
                                        } };
    kelvotest::RepaintProbe probe (view);

    tracker.pointerAt ({ 10.0f, 10.0f });
    EXPECT_EQ (hover, "new");
    // The function builds a new string on each call, so this holds only if parts are compared by
    // their text.
    tracker.pointerAt ({ 20.0f, 10.0f });
    EXPECT_EQ (probe.count(), 1) << "a move within one part repaints nothing";
    tracker.pointerAt ({ 70.0f, 10.0f });
    EXPECT_EQ (hover, "vary");
    tracker.pointerLeft();
    EXPECT_TRUE (hover.isEmpty());
    // Four calls but three changes: onto the first word, onto the second, and off the view.
    EXPECT_EQ (probe.count(), 3);
}
