#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// A previous / next track arrow in the effects drawer's header: a small chevron, amber under the pointer. It
// answers the press itself, so a quick series of presses steps through the tracks at once.
class FxArrow : public juce::Component
{
public:
    static constexpr juce::uint32 kRest = 0xa8dddddd, kHover = 0xffffa000;

    bool pointsLeft = false;
    bool hover = false;
    std::function<void()> onClick;

    // The chevron around a centre.
    static juce::Path chevron (juce::Point<float> centre, bool pointsLeft);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
};
