#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

namespace drum
{
// Where finish cuts: after the last sample at or above this share of the peak (-70 dB), with this many
// samples kept behind it. A render that can prove nothing later reaches the share may stop there.
constexpr double kFinishTailShare = 0.00031622776601683794;
constexpr size_t kFinishTailKept = 240; // 5 ms at 48 kHz

// Turns a rendered pair of channels into the finished sound: the tail below -70 dB of the peak is cut
// (keeping 5 ms after the last sample that reaches it), the peak lands on -1 dBFS and the last samples
// fade out. R is empty for a mono sound or as long as L. Silence (peak 1e-9 or less) gives the empty
// buffer, the renderers' failure signal. The rate is fixed at 48 kHz; the argument is not read.
juce::AudioBuffer<float> finish (const std::vector<double>& L, const std::vector<double>& R,
                                 double sampleRate = 48000.0);

// The loudness of a finished sound in dB: a 150 Hz low cut with a lift above 2 kHz, summed over the
// channels and divided by the channel count, taken over the loudest 0.1 s window. -120 for an empty
// buffer. The weighting is fixed for 48 kHz; the rate argument is not read.
double loudnessDb (const juce::AudioBuffer<float>& buffer, double sampleRate = 48000.0);
} // namespace drum
