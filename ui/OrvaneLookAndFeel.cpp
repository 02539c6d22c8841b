#include "ui/OrvaneLookAndFeel.h"

juce::Typeface::Ptr OrvaneLookAndFeel::s_rubik;
juce::Typeface::Ptr OrvaneLookAndFeel::s_rubikItalic;
juce::Typeface::Ptr OrvaneLookAndFeel::s_rubikBold;
juce::Typeface::Ptr OrvaneLookAndFeel::s_titleFont;
juce::Typeface::Ptr OrvaneLookAndFeel::s_geist;

void OrvaneLookAndFeel::releaseSharedTypefaces()
{
    s_rubik = nullptr;
    s_rubikItalic = nullptr;
    s_rubikBold = nullptr;
    s_titleFont = nullptr;
    s_geist = nullptr;
}
