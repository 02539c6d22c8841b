#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// One of the four effect names over the sends (DELAY, REVERB, DRIVE, EQ). The four sit side by side and draw one
// segmented strip between them, each its own slice, the chosen one filled. A name shows the text of its control's
// hidden label, so a turning send shows its live value in its place. A click released over it calls onClick.
class FxNameButton : public juce::Component
{
public:
    static constexpr int kWidth = 44;            // every name's width; the strip is four of them
    static constexpr float kStripWidth = 175.0f; // the strip's outline, the four slices less the half pixels
    static constexpr juce::uint32 kCream = 0xffe8d4a8, kText = 0xffdddddd, kBright = 0xffececec;
    static constexpr juce::uint32 kSelectedText = 0xff0e0e0e, kLiveText = 0xffedddbc;
    static constexpr juce::uint8 kOutlineAlpha = 0x63;

    int page = 0;                 // 0 DELAY, 1 REVERB, 2 DRIVE, 3 EQ
    int column = 0;               // 0..3 left to right: DELAY, REVERB, EQ, DRIVE
    bool selected = false;        // follows the editor's effects page
    juce::Label* label = nullptr; // the control's hidden label whose text it draws (not owned)
    std::function<void()> onClick;

    // The effect's own name (the component's title).
    juce::String name() const { return getTitle(); }
    // What the button reads: its control's label, else its name.
    juce::String shownText() const;
    // The strip's colour: cream softened towards the text grey.
    static juce::Colour accent();
    // The text colour for the shown text, with the pointer over the button (1) or not (0).
    juce::Colour textColour (float hover) const;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
};
