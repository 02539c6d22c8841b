#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// One of the four effect names over the sends (DELAY, REVERB, DRIVE, EQ); it shows the text of its control's
// hidden label. Stand-in: page, column, selection, label and callback.
class FxNameButton : public juce::Component
{
public:
    int page = 0;                 // 0 DELAY, 1 REVERB, 2 DRIVE, 3 EQ
    int column = 0;               // 0..3 left to right: DELAY, REVERB, EQ, DRIVE
    bool selected = false;        // follows the editor's effects page
    juce::Label* label = nullptr; // the control's hidden label whose text it draws (not owned)
    std::function<void()> onClick;
};
