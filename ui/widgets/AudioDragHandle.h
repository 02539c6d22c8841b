#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The EXPORT LOOPS icon in the header: a box with an arrow leaving it. A press opens the loop export card. It
// brightens towards teal with the "hover" amount the editor's animation eases, or, without one, while the
// pointer is over it.
class AudioDragHandle : public juce::Component
{
public:
    static constexpr juce::uint32 kRest = 0xc7dddddd, kLit = 0xff3aaebf;
    static constexpr float kGrid = 24.0f; // the glyph's own units

    std::function<void()> onClick;

    // 0 at rest to 1 under the pointer.
    float hoverAmount() const;
    // The glyph's three strokes in its 24-unit grid.
    static juce::Path glyph();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
};
