#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The window's size rule under the corner: the design's aspect, a width within its limits, and the height
// always width x design height / design width rounded down, the same rule the window opens with. The
// framework's own aspect keeping may settle a drag on a height whose width is one pixel short (999 for 866);
// here the width leads, so a drag to 1000 gives 1000 x 866.
class WindowConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    WindowConstrainer (int designWidth, int designHeight, int minWidth, int maxWidth);

    int heightFor (int width) const { return width * designHeight / designWidth; }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    int designWidth, designHeight;
};
