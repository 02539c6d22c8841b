#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// Kelvo's look and feel. Its typefaces are shared by every editor in the process; editors create
// them, and the last processor to go releases them.
class OrvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static juce::Typeface::Ptr s_rubik;
    static juce::Typeface::Ptr s_rubikItalic;
    static juce::Typeface::Ptr s_rubikBold;
    static juce::Typeface::Ptr s_titleFont;
    static juce::Typeface::Ptr s_geist;

    static void releaseSharedTypefaces();
};
