#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// One of the dice's target words, PATTERN or NOTES, right-aligned in a box of width textRight: bright while it
// is the dice's target, dim otherwise and brighter under the pointer; fade dims the whole word while the
// chromatic state changes. Every press fires onClick.
class RandWord : public juce::Component
{
public:
    juce::String text;
    bool lit = false;       // this word is the current dice target
    float fade = 1.0f;      // overall opacity factor
    float textRight = 0.0f; // width of the box the text is right-aligned in
    std::function<void()> onClick;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
};
