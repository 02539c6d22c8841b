#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The glass rim along the window's rounded outline, lit while the selected track plays. Stand-in: the image the
// background paint will draw; its field and shading come with the bezel.
class GlassBezel
{
public:
    juce::Image image;
};
