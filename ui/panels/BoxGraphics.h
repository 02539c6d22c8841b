#pragma once
#include <juce_core/juce_core.h>

// Small helpers the panels' graphs share.
namespace boxgfx
{
// A frequency as the panels print it: whole Hz below 1 kHz (850), then kHz with one decimal and a trailing
// ".0" dropped (1.2k, 2k), and whole kHz from 9950 Hz (12k).
juce::String hzText (float hz);
} // namespace boxgfx
