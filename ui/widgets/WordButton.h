#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The SYNTHESIZE word beside the sample selector: a circle holding one period of a sine wave. A click (released
// over it) opens or closes the synthesis page; it is drawn lit while that page is open, else brightened by its
// hover amount (the component property "hover" the editor's animation eases, else whether the pointer is over it).
class WordButton : public juce::Component
{
public:
    static constexpr juce::uint32 kText = 0xffdddddd, kCream = 0xffe8d4a8;
    static constexpr juce::uint8 kIdleAlpha = 0x61;

    bool on = false; // drawn lit while the synthesis page is open
    std::function<void()> onClick;

    // 1 when lit, else the hover amount.
    float brightness() const;
    // The colour at that brightness: a dim cream-tinted grey rising to opaque text.
    static juce::Colour colourAt (float brightness);

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
};
