#pragma once
#include <functional>
#include <vector>
#include <juce_audio_basics/juce_audio_basics.h>
#include "support/Signals.h"

// More test signals and measurements, for the spectral processing tests.
namespace kelvotest
{
int samplesAt (double seconds, double rate = kTestRate);

// amplitude x sin(2 pi f t + phase), length samples.
std::vector<float> sineWave (double frequency, int length, double amplitude = 0.5, double rate = kTestRate,
                             double phase = 0.0);

// Adds a burst starting at sample start: uniform noise (seeded) times amplitude, decaying with the
// given time constant in seconds, lasting at most seconds.
void addNoiseBurst (std::vector<float>& x, int start, double amplitude, double decaySeconds, double seconds, int seed,
                    double rate = kTestRate);

// Adds a sine burst starting at sample start with an exponential decay.
void addToneBurst (std::vector<float>& x, int start, double frequency, double amplitude, double decaySeconds,
                   double rate = kTestRate);

// Adds amplitude x sum of sin(2 pi k f0 t) x level(k f0) for the harmonics below maxHz.
void addHarmonics (std::vector<float>& x, double f0, double maxHz, const std::function<double (double)>& level,
                   double rate = kTestRate);

juce::AudioBuffer<float> toBuffer (const std::vector<std::vector<float>>& channels);
std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel);

// Frequency of the strongest spectral peak of x[from .. from + count) between lowHz and highHz, found
// with a zero-padded transform and parabolic interpolation.
double strongestFrequency (const std::vector<float>& x, int from, int count, double rate = kTestRate,
                           double lowHz = 0.0, double highHz = 1.0e9);

// Amplitude of the component at frequency over x[from .. from + count) (a windowed single-bin transform).
double amplitudeAt (const std::vector<float>& x, int from, int count, double frequency, double rate = kTestRate);

// Mean square of x[from .. from + count).
double meanSquare (const std::vector<float>& x, int from, int count);

// Largest |a[i] - b[i]| for i in from .. to - 1.
double largestDifference (const std::vector<float>& a, const std::vector<float>& b, int from, int to);
} // namespace kelvotest
