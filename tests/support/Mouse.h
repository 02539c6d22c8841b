#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace kelvotest
{
// Mouse events as the framework delivers them to a component, at a point in its own coordinates.
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, bool dragged = false,
                                 juce::Point<float> downAt = { -1.0f, -1.0f })
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downAt.x < 0.0f ? at : downAt, now, 1, dragged);
}

// A press and release at one point.
inline void click (juce::Component& c, juce::Point<float> at,
                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDown (mouseAt (c, at, mods));
    c.mouseUp (mouseAt (c, at, juce::ModifierKeys()));
}

inline void rightClick (juce::Component& c, juce::Point<float> at)
{
    click (c, at, juce::ModifierKeys::rightButtonModifier);
}

// Where a test's snapshots go, to be opened and looked at.
inline juce::File snapshotFile (const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelvo-snapshots");
    folder.createDirectory();
    return folder.getChildFile (name);
}

inline void writeSnapshot (const juce::Image& image, const juce::String& name)
{
    juce::FileOutputStream out (snapshotFile (name));
    if (out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
} // namespace kelvotest
