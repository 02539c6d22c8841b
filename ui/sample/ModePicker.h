#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The list of the four editor modes right of the sample area, rows of 24 units from the top: SAMPLE,
// RESYNTHESIS, EFFECTS, MASTER (modes 0, 2, 1, 3). The screen-shaped selection behind the current row is drawn
// by the editor's own paint.
class ModePicker : public juce::Component
{
public:
    static constexpr int kRowHeight = 24;
    static constexpr int kRows = 4;

    int current = 0; // the mode shown as chosen, mirrored by the editor
    int hover = -1;  // mode of the row under the pointer, -1 none
    std::function<void (int mode)> onModeChanged;

    // The mode of the row at this position, -1 outside the rows.
    int modeAt (juce::Point<int> position) const;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
};
