#pragma once
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// The about screen over the whole window: product, version and the maker's link. Stand-in: callback and link
// hover flag; the card comes with the header and badge.
class AboutScreen : public juce::Component
{
public:
    std::function<void()> onClose;
    bool linkHover = false;
};
