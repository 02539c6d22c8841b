#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The dice of the pattern randomiser at the grid's top right: a die showing five, lit by its hover amount (the
// component property "hover" the editor's animation eases, else whether the pointer is over it). Every press
// fires onClick.
class DotsIcon : public juce::Component
{
public:
    std::function<void()> onClick;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
};
