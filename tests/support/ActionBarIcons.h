#pragma once
#include "ui/sequencer/MidiActionBar.h"

namespace kelvotest
{
// Where an action of the MIDI action bar is pressed: its icon's centre, in the bar's own units.
inline juce::Point<float> actionIcon (int action)
{
    return { MidiActionBar::iconCentreX (action), MidiActionBar::kIconCentreY };
}
} // namespace kelvotest
