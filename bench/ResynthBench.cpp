/*
 * Times an offline resynthesis of a generated drum loop and prints the median of a few runs. The
 * loop is built once, outside the timing, and every run renders it with the same settings.
 */
#include "Bench.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>
#include <juce_audio_basics/juce_audio_basics.h>
#include "samples/Resynthesis.h"

namespace
{
constexpr double kLoopSeconds = 15.0;
constexpr double kLoopBpm = 120.0;
constexpr int kResynthRuns = 3;

// A 15-second stereo drum loop with a sustained bass line: kicks, snares and hats on a sixteenth grid
// over a harmonic tone, so the render meets both attacks and steady partials.
juce::AudioBuffer<float> makeLoop()
{
    const int length = (int) (kLoopSeconds * kBenchRate);
    // At 48 kHz and 120 bpm this is 48000 * 60 / 120 / 4 = 6000 frames.
    const int sixteenth = (int) (kBenchRate * 60.0 / kLoopBpm / 4.0);
    juce::AudioBuffer<float> loop (2, length);
    loop.clear();
    // The fixed seed gives the same noise every time, so figures from different runs of the
    // program are comparable.
    juce::Random random (20240611);

    for (int start = 0, step = 0; start < length; start += sixteenth, ++step)
    {
        const bool kick = step % 4 == 0;
        const bool snare = step % 8 == 4;
        // Each step sounds for three sixteenths and so overlaps the next two, which is why samples
        // are added and not set. The minimum cuts the last steps off at the end of the buffer.
        for (int i = 0; i < std::min (sixteenth * 3, length - start); ++i)
        {
            const double t = i / kBenchRate;
            double v = 0.0;
            // The bracket is the integral of 50 + 60 * exp (-30 t), so the pitch falls smoothly
            // from 110 Hz towards 50 Hz.
            if (kick)
                v += 0.8 * std::sin (2.0 * 3.14159265358979 * (50.0 * t + 60.0 * (1.0 - std::exp (-t * 30.0)) / 30.0)) *
                     std::exp (-t * 8.0);
            if (snare)
                v += (0.5 * (random.nextFloat() * 2.0f - 1.0f) + 0.3 * std::sin (2.0 * 3.14159265358979 * 190.0 * t)) *
                     std::exp (-t * 18.0);
            v += 0.15 * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-t * 60.0);
            loop.addSample (0, start + i, (float) v);
            loop.addSample (1, start + i, (float) (v * 0.9));
        }
    }
    for (int i = 0; i < length; ++i)
    {
        const double t = i / kBenchRate;
        double bass = 0.0;
        // Twelve harmonics of 55 Hz, up to 660 Hz, each weaker in proportion to its number.
        for (int h = 1; h <= 12; ++h)
            bass += std::sin (2.0 * 3.14159265358979 * 55.0 * h * t) / (h * 6.0);
        loop.addSample (0, i, (float) bass);
        loop.addSample (1, i, (float) (bass * 1.1));
    }
    return loop;
}
} // namespace

void runResynthBenches (const char* filter)
{
    constexpr const char* kName = "resynth_15s_ms";
    if (std::strncmp (kName, filter, std::strlen (filter)) != 0)
        return;

    const auto loop = makeLoop();
    resynth::Settings settings;
    settings.on = true;
    settings.bodyAir = 0.2;
    settings.snap = 1.4;
    settings.density = 0.8;
    settings.formant = 4.0;
    settings.pitch = -3.0;

    std::vector<double> times;
    for (int run = 0; run < kResynthRuns; ++run)
    {
        // Processor time of this thread alone: the render runs on one core, and other work on the machine
        // should not count against it.
        const auto started = std::clock();
        const auto result = resynth::render (loop, loop.getNumSamples(), kBenchRate, settings, [] { return false; });
        times.push_back (1000.0 * (double) (std::clock() - started) / CLOCKS_PER_SEC);
        // Checked after the clock is read, so it adds nothing to the time. A failure prints no
        // figure, so an early exit can't pass for a fast render.
        if (! result.wasRendered())
        {
            std::fprintf (stderr, "%s: the render failed\n", kName);
            return;
        }
    }
    std::sort (times.begin(), times.end());
    std::printf ("%s=%.0f\n", kName, times[times.size() / 2]);
}
