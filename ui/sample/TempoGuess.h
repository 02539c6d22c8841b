#pragma once
#include <juce_core/juce_core.h>

// How many bars a newly loaded loop spans: from a tempo written in its file name ("loop 96bpm.wav"), else from
// the host tempo, preferring the bar count whose tempo lies in the range loops are usually played at.
namespace TempoGuess
{
// The tempo 60 to 200 written in a file name: a number followed by "bpm" (white space allowed between), else
// a number that starts the name; 0 when there is none. The extension is not read.
int nameTempo (const juce::String& fileName);

// 1, 2, 4 or 8 bars for a sound of this many seconds; 2 for a sound without length. hostBpm as the host
// reports it, 120 when 1 or below.
int barsFor (const juce::String& fileName, double seconds, double hostBpm);
} // namespace TempoGuess
