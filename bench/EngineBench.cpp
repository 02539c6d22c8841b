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
#include "processor/PluginProcessor.h"

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr double kSeconds = 60.0;  // KELVO_BENCH_SECONDS overrides it, for runs under a profiler
constexpr double kBpm = 120.0;

struct BenchPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (kBpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }
    double ppq = 0.0;
};

// A decaying tone per track: kicks low and long, hats high and short.
SampleBuffer::Ptr benchSound (int track)
{
    const double hz = 60.0 * (1 + track) * (1 + track);
    const int length = (int) (kRate * (0.8 - 0.08 * track));
    const int channels = 1 + track % 2;
    SampleBuffer::Ptr sound = new SampleBuffer();
    sound->audio.setSize (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            sound->audio.setSample (c, i, 0.8f * (float) (std::sin (juce::MathConstants<double>::twoPi * hz * i / kRate + c)
                                                        * std::exp (-6.0 * i / length)));
    sound->numChannels = channels;
    sound->numSamples = length;
    sound->sampleRate = kRate;
    return sound;
}

// The processor reads and creates folders in the user's documents: keep the run to a folder of its own.
struct ScratchHome
{
    ScratchHome()
    {
        char pattern[] = "/tmp/kelvo-bench-home-XXXXXX";
        if (const char* made = ::mkdtemp (pattern))
        {
            folder = juce::File (made);
            ::setenv ("HOME", made, 1);
            ::setenv ("XDG_CONFIG_HOME", (folder.getFullPathName() + "/.config").toRawUTF8(), 1);
            ::unsetenv ("XDG_DOCUMENTS_DIR");
        }
    }
    ~ScratchHome() { folder.deleteRecursively(); }
    juce::File folder;
};

void setParam (KelvoProcessor& kelvo, const juce::String& id, float value)
{
    auto* p = kelvo.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void turnEveryEffectOn (KelvoProcessor& kelvo)
{
    for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
    {
        const juce::String n (t);
        setParam (kelvo, "eq" + n, 1.0f);
        auto& eq = kelvo.trackEq[t];
        eq.hp.store (40.0f), eq.lp.store (16000.0f), eq.bellCount.store (2);
        eq.freq[0].store (200.0f), eq.gain[0].store (3.0f), eq.freq[1].store (5000.0f), eq.gain[1].store (-2.0f);
        eq.version.fetch_add (1);
        setParam (kelvo, "drive" + n, 0.4f);
        setParam (kelvo, "delay" + n, 0.3f);
        setParam (kelvo, "reverb" + n, 0.3f);
    }
    setParam (kelvo, "compOn", 1.0f);
    setParam (kelvo, "comp", 0.5f);
    setParam (kelvo, "masterDrive", 0.3f);
    setParam (kelvo, "masterFdbk", 0.3f);
}

// Seconds of audio rendered per second of work, or 0 when the render went wrong.
double engineTimesRealTime (bool effects)
{
    ScratchHome home;
    juce::ScopedJuceInitialiser_GUI framework;
    auto kelvo = std::make_unique<KelvoProcessor>();
    kelvo->sampleLoader.stopThread (2000);

    // The default pattern on tracks 0, 1 and 3; the other five get a step every beat of their own.
    for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
    {
        juce::uint32 generation;
        {
            const juce::ScopedLock lock (kelvo->loaderLock);
            generation = kelvo->slotRequestGen[t];
        }
        kelvo->installSample (t, benchSound (t), generation, KelvoProcessor::SampleStatus::ready, {}, nullptr);
        if (KelvoProcessor::kDefaultPattern[t] == 0)
            kelvo->activeMask[t].store (0x11111111u << (t % 4));
    }
    if (effects)
        turnEveryEffectOn (*kelvo);

    BenchPlayHead head;
    kelvo->setPlayHead (&head);
    kelvo->setRateAndBufferSizeDetails (kRate, kBlock);
    kelvo->prepareToPlay (kRate, kBlock);

    juce::AudioBuffer<float> block (2, kBlock);
    juce::MidiBuffer midi;
    const char* secondsOverride = std::getenv ("KELVO_BENCH_SECONDS");
    const double seconds = secondsOverride != nullptr ? std::max (0.1, std::atof (secondsOverride)) : kSeconds;
    const int blocks = (int) (seconds * kRate / kBlock);
    const double beatsPerBlock = kBlock * kBpm / 60.0 / kRate;
    float sink = 0.0f;

    const auto began = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        head.ppq = b * beatsPerBlock;
        block.clear();
        kelvo->processBlock (block, midi);
        sink += block.getSample (0, b % kBlock);
    }
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();

    kelvo->setPlayHead (nullptr);
    kelvo->releaseResources();
    // The sink keeps the work from being optimised away; a broken render shows as a figure of 0.
    return std::isfinite (sink) ? blocks * kBlock / kRate / elapsed : 0.0;
}

bool wanted (const char* name, const char* filter) { return std::strncmp (name, filter, std::strlen (filter)) == 0; }
} // namespace

void runEngineBenches (const char* filter)
{
    if (wanted ("engine_realtime", filter))
        std::printf ("engine_realtime=%.1f\n", engineTimesRealTime (true));
    if (wanted ("engine_dry_realtime", filter))
        std::printf ("engine_dry_realtime=%.1f\n", engineTimesRealTime (false));
}

