#pragma once
#include <functional>
#include <utility>
#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

// The maker's diamond badge on the right of the panel, embossed from six tinted copies of the embedded badge
// picture; its emblem lights up over a soft halo while the pointer rests on it (the "glow" property, written by
// the editor's animation). Only the diamond takes the mouse; a click opens the about screen.
class BrandBadge : public juce::Component
{
public:
    static constexpr int kMaskSize = 512;

    std::function<void()> onClick;
    std::vector<std::pair<juce::Image, float>> layers; // image and vertical offset, drawn in order
    juce::Image emblemImage;
    juce::Image glowImage;

    // Builds the layers, the emblem and its halo from the embedded picture (once, by the editor's constructor).
    void prepareImages();
    // One layer image from a 512 x 512 mask (row-major, 0..1) in a colour.
    static juce::Image tint (const std::vector<float>& mask, juce::Colour colour);
    // Three passes of a 43-sample box blur over the rows and then the columns of a 512 x 512 mask.
    static void blur (std::vector<float>& mask);

    bool hitTest (int x, int y) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
};
