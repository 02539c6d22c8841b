// The audio engine's speed: the default pattern with all eight tracks playing, rendered at 48 kHz in
// 256-sample blocks on one thread, in seconds of audio per second of work. engine_realtime has every
// effect on (each track's EQ with two bells, drive, delay and reverb sends; the master compressor
// and drive with feedback); engine_dry_realtime leaves every effect at its default, off.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "Bench.h"
#include "BenchKit.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr double kPlaySeconds = 60.0; // KELVO_BENCH_SECONDS overrides it, for runs under a profiler
constexpr double kPlayBpm = 120.0;

struct BenchPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (kPlayBpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }
    double ppq = 0.0;
};

// Seconds of audio rendered per second of work, or 0 when the render went wrong.
double engineTimesRealTime (bool effects)
{
    ScratchHome home;
    juce::ScopedJuceInitialiser_GUI framework;
    auto kelvo = std::make_unique<KelvoProcessor>();
    fillEveryTrack (*kelvo);
    if (effects)
        turnEveryEffectOn (*kelvo);

    BenchPlayHead head;
    kelvo->setPlayHead (&head);
    kelvo->setRateAndBufferSizeDetails (kBenchRate, kBenchBlock);
    kelvo->prepareToPlay (kBenchRate, kBenchBlock);

    juce::AudioBuffer<float> block (2, kBenchBlock);
    juce::MidiBuffer midi;
    const char* secondsOverride = std::getenv ("KELVO_BENCH_SECONDS");
    const double seconds = secondsOverride != nullptr ? std::max (0.1, std::atof (secondsOverride)) : kPlaySeconds;
    const int blocks = (int) (seconds * kBenchRate / kBenchBlock);
    const double beatsPerBlock = kBenchBlock * kPlayBpm / 60.0 / kBenchRate;
    float sink = 0.0f;

    const auto began = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        head.ppq = b * beatsPerBlock;
        block.clear();
        kelvo->processBlock (block, midi);
        sink += block.getSample (0, b % kBenchBlock);
    }
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();

    kelvo->setPlayHead (nullptr);
    kelvo->releaseResources();
    // The sink keeps the work from being optimised away; a broken render shows as a figure of 0.
    return std::isfinite (sink) ? blocks * kBenchBlock / kBenchRate / elapsed : 0.0;
}
} // namespace

void runEngineBenches (const char* filter)
{
    if (startsWith ("engine_realtime", filter))
        std::printf ("engine_realtime=%.1f\n", engineTimesRealTime (true));
    if (startsWith ("engine_dry_realtime", filter))
        std::printf ("engine_dry_realtime=%.1f\n", engineTimesRealTime (false));
}
