#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// The "DELETE AUTOMATION?" pill shown while a lock dot is armed: a label whose text, font and colour the editor
// sets. Stand-in: it draws as a plain label until the lock dots give it its pill.
class ConfirmPill : public juce::Label
{
};
