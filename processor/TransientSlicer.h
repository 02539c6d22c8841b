#pragma once
#include <vector>
#include "processor/SliceSettings.h"
#include "samples/SampleBuffer.h"

// The transient slicer: where a sound's hits begin, as slice starts for slice mode, and the rules the
// slicing, the step layout, the slice groove and the loop export share about a sound's length in bars.
namespace slicer
{
constexpr double kDefaultBpm = 120.0;
constexpr int kMostBars = 8;

// The tempo the slicing rules work at: the stored tempo when above 1 BPM, else 120.
double tempoFor (double bpm);
// The sound's length in seconds, its stretch taken out.
double secondsOf (const SampleBuffer& buffer);
// The bar count of the slice grid: `bars` when above 0, else the power of two from 1 to 8 nearest (on
// a log scale) to the sound's length in bars at the tempo. The grid has 16 cells per bar.
int barCount (const SampleBuffer& buffer, int bars, double bpm);
// The detection threshold for a sensitivity (0 to 1): 0.9 at 0, 0.39 at 1, on a normalised envelope.
float threshold (float sensitivity);

// Slice starts as fractions of the buffer: 0 first, then the onsets of hits that cross the threshold,
// strictly ascending, below 1, at most one per grid cell and at most 64 in all. Reads the settings'
// sensitivity and bars; bpm as tempoFor takes it.
std::vector<float> starts (const SampleBuffer& buffer, const SliceSettings& settings, double bpm);

// Writes starts into the settings in the order that lets the audio thread and the loop export read
// them at any moment: a lower count before the starts change, a higher one only after. Starts that
// differ from the stored ones clear every fade unless the fades are shared by all slices.
void publish (SliceSettings& settings, const std::vector<float>& newStarts);
} // namespace slicer
