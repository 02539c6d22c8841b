#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The strip across the top of the design: the product title. A release on the title opens the about screen,
// a release anywhere else on the strip is a click on empty space.
class OrvaneHeader : public juce::Component
{
public:
    std::function<void()> onTitleClick;
    std::function<void()> onClickAway;

    // The title's clickable span, in the strip's own x.
    static constexpr int kTitleLeft = 12, kTitleRight = 112;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
};
