#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

class KelvoProcessor;

// The column of three play-mode squares left of the sample editor: GATE or 1-SHOT, LOOP or SLICE, and CHROM
// (chromatic MIDI play). They show and switch the selected track's parameters; slice mode is asked for through
// onSliceModeRequest (the slice prompt) rather than switched here. A hovered square previews the word a press
// would give, except the square just pressed.
class ModeSquares : public juce::Component
{
public:
    static constexpr int kSquareBottoms[3] = { 39, 77, 116 }; // each square runs from the last bottom to its own
    static constexpr int kColumnWidth = 39;

    KelvoProcessor* processor = nullptr; // without it the squares paint nothing and take no presses

    std::function<void()> onChanged;
    std::function<void()> onToggleChromatic;
    std::function<bool()> isChromatic;
    std::function<void (bool on)> onSliceModeRequest;
    std::function<bool()> isSliceBlocked;

    float glow[3] = {}; // hover glow per square, eased by the editor
    int hover = -1;     // square under the pointer, -1 none
    int pressed = -1;   // the square last pressed until the pointer moves to another, -1 none

    // The square at a height in the column, -1 below the squares.
    static int squareAt (float y);
    // Whether the selected track's parameter name + track index is on; false when it does not exist.
    bool param (const char* name) const;
    // Switches a parameter over in one complete host gesture; a missing parameter is skipped.
    void flip (const juce::String& id);
    // The word a square shows now.
    juce::String label (int index) const;
    bool dimmed (int index) const;
    bool lit (int index) const;

    void paint (juce::Graphics& g) override;
    void paintCell (juce::Graphics& g, int index, juce::Rectangle<float> area, float glowAmount);
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    int selectedTrack() const;
    bool blocked() const { return isSliceBlocked != nullptr && isSliceBlocked(); }
};
