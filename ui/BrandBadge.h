#pragma once
#include <functional>
#include <utility>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

// The maker's diamond badge, drawn from tinted layers of the embedded badge picture. Stand-in: callback and the
// image members; the layers' preparation, the glow and the diamond hit test come with the badge.
class BrandBadge : public juce::Component
{
public:
    std::function<void()> onClick;
    std::vector<std::pair<juce::Image, float>> layers;  // image and vertical offset, drawn in order
    juce::Image emblemImage;
    juce::Image glowImage;
};
