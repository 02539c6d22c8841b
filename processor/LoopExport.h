#pragma once
#include <functional>
#include "processor/ExportJob.h"
#include <juce_audio_basics/juce_audio_basics.h>

class KelvoProcessor;

// The files one export wrote, as full paths, for the card's three rows.
struct ExportFiles
{
    juce::File folder;         // the export's own folder; none when it could not be made
    juce::StringArray current; // the selected track's loop
    juce::StringArray mix;     // the master mix
    juce::StringArray all;     // every playing track's loop
};

// The loop export's job: each playing track alone, the selected track when it was not among them,
// then the master mix, written as stereo 32-bit float WAV files into a folder of their own. The
// export thread and kelvo-host export both run it.
namespace loopexport
{
// "Kelvo Export 2024-05-01 14.03.22": the folder an export started at that local time writes into.
juce::String folderName (juce::Time started);

// Writes a loop as a stereo 32-bit float WAV at the rate, replacing a file of that name. The full
// path, or an empty string when the file could not be opened or written (a partial file is removed).
juce::String writeLoop (const juce::File& file, const juce::AudioBuffer<float>& loop, double sampleRate);

// Runs the job into a fresh folder in parent ("(2)" and on added when an export of the same second
// is there already). False, with nothing handed back, when shouldStop asked the job to end: it is
// looked at between files and between render blocks. A file that could not be rendered or written
// is left out of its list.
bool run (KelvoProcessor& processor, const ExportJob& job, const juce::File& parent, juce::Time started,
          const std::function<bool()>& shouldStop, ExportFiles& files);
} // namespace loopexport
