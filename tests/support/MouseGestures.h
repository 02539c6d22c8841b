#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvotest
{
// Mouse gestures on one component as the framework delivers them: a press, drags, a release, a double-click and
// a wheel turn, at component coordinates, with the buttons and keys given.
class MouseGestures
{
public:
    explicit MouseGestures (juce::Component& c) : component (c) {}

    static constexpr auto left = juce::ModifierKeys::leftButtonModifier;
    static constexpr auto right = juce::ModifierKeys::rightButtonModifier;
    static constexpr auto shift = juce::ModifierKeys::shiftModifier;
    static constexpr auto command = juce::ModifierKeys::commandModifier;
    static constexpr auto alt = juce::ModifierKeys::altModifier;

    void move (juce::Point<float> at) { component.mouseMove (event (at, 0, false, 0)); }
    void press (juce::Point<float> at, int mods = left)
    {
        downAt = at;
        held = mods;
        dragged = false;
        component.mouseDown (event (at, mods, false, 1));
    }
    void drag (juce::Point<float> to)
    {
        dragged = true;
        component.mouseDrag (event (to, held, true, 1));
    }
    // Releases with the keys of the press, or with the keys given; the framework reports the press's buttons.
    void release (juce::Point<float> at, int keys = -1)
    {
        const int buttons = held & juce::ModifierKeys::allMouseButtonModifiers;
        const int mods = keys < 0 ? held : (buttons | keys);
        component.mouseUp (event (at, mods, dragged, 1));
    }
    void click (juce::Point<float> at, int mods = left)
    {
        press (at, mods);
        release (at);
    }
    void doubleClick (juce::Point<float> at) { component.mouseDoubleClick (event (at, left, false, 2)); }
    void wheel (juce::Point<float> at, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        component.mouseWheelMove (event (at, 0, false, 0), details);
    }

private:
    juce::MouseEvent event (juce::Point<float> at, int mods, bool wasDragged, int clicks) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (mods), 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, downAt, now, clicks, wasDragged);
    }

    juce::Component& component;
    juce::Point<float> downAt;
    int held = 0;
    bool dragged = false;
};
} // namespace kelvotest
