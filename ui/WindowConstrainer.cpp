/*
 * Turns each proposed window rectangle into one with the design's aspect. The constructor hands
 * the base class the width limits and the heights derived from them. checkBounds then picks a
 * width, clamps it, derives the height with heightFor and places the result.
 */
#include "ui/WindowConstrainer.h"

WindowConstrainer::WindowConstrainer (int designW, int designH, int minWidth, int maxWidth)
        : designWidth (designW), designHeight (designH)
{
    setFixedAspectRatio ((double) designW / (double) designH);
    setSizeLimits (minWidth, heightFor (minWidth), maxWidth, heightFor (maxWidth));
}

void WindowConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                     const juce::Rectangle<int>&, bool isStretchingTop, bool isStretchingLeft, bool,
                                     bool)
{
    // The dimension the drag moved further, measured as a width, decides the new width.
    const int fromWidth = bounds.getWidth();
    const int fromHeight = juce::roundToInt ((double) bounds.getHeight() * designWidth / designHeight);
    // A pull on the bottom edge alone leaves fromWidth at the old width, a difference of 0, so the
    // height decides; on a tie the width does.
    const int wanted = std::abs (fromWidth - previousBounds.getWidth()) >=
                               std::abs (fromHeight - previousBounds.getWidth())
                           ? fromWidth
                           : fromHeight;
    // Clamped before the height is derived, so a window at a limit keeps the aspect too.
    const int width = juce::jlimit (getMinimumWidth(), getMaximumWidth(), wanted);
    const int height = heightFor (width);
    // The edges not being dragged stay where they were.
    const int x = isStretchingLeft ? previousBounds.getRight() - width : previousBounds.getX();
    const int y = isStretchingTop ? previousBounds.getBottom() - height : previousBounds.getY();
    bounds = { x, y, width, height };
}
