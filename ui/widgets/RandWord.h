#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// One of the dice's target words, PATTERN or NOTES. Stand-in: fields and callback only; it draws nothing yet.
class RandWord : public juce::Component
{
public:
    juce::String text;
    bool lit = false;          // this word is the current dice target
    float fade = 1.0f;         // overall opacity factor
    float textRight = 0.0f;    // width of the box the text is right-aligned in
    std::function<void()> onClick;
};
