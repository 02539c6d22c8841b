/*
 * Measures two waits on the processor's sample renderer: how soon a new stretch setting becomes
 * playable, and how long destroying the processor takes while a resynthesis is running. Both put a
 * synthetic sound straight into one slot, wake the renderer and then poll the processor's state.
 * Times are wall-clock, because the measuring thread mostly sleeps or waits and its own processor
 * time would show little.
 */
#include "Bench.h"
#include "BenchKit.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include <juce_events/juce_events.h>
#include "processor/PluginProcessor.h"

namespace
{
constexpr int kSlot = 7; // a user slot: no factory sound is ever loaded into it
constexpr int kStretchRuns = 5;

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

KelvoProcessor::SampleBufferPtr makeSource (double seconds, int channels)
{
    KelvoProcessor::SampleBufferPtr b = new KelvoProcessor::SampleBuffer();
    const int frames = (int) (seconds * kBenchRate);
    b->audio.setSize (channels, frames);
    juce::Random random (1234);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b->audio.setSample (
                c, i,
                (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / kBenchRate) +
                         0.1 * (random.nextFloat() - 0.5f)));
    b->numChannels = channels;
    b->numSamples = frames;
    b->sampleRate = kBenchRate;
    return b;
}

// Puts a source into the slot as the loader's install does; the replaced one is handed back.
KelvoProcessor::SampleBufferPtr install (KelvoProcessor& kelvo, KelvoProcessor::SampleBufferPtr source)
{
    // Holding the old source here means its last reference can't be dropped inside the spin lock;
    // any freeing happens later, in the caller.
    KelvoProcessor::SampleBufferPtr replaced;
    {
        const juce::SpinLock::ScopedLockType lock (kelvo.slots.slotLock);
        replaced = kelvo.slots.slotSource[kSlot];
        kelvo.slots.slotSource[kSlot] = source;
    }
    // Signalled after the lock's scope has closed, so the woken thread doesn't find the slot still
    // locked.
    kelvo.slots.renderWake.signal();
    return replaced;
}

// From the end of a stretch drag on a one-second sound to its stretched render being playable.
double stretchTurnaround()
{
    KelvoProcessor kelvo;
    kelvo.slots.samplesSettled.wait (10000);
    const auto source = makeSource (1.0, 1);
    install (kelvo, source);

    std::vector<double> times;
    for (int run = 0; run < kStretchRuns; ++run)
    {
        // The runs ask for 1.5, 1.75, 2.0, 2.25 and 2.5. No two are equal, so the render left by
        // one run can't pass for the result of the next.
        setParam (kelvo, "stretch" + juce::String (kSlot), 1.5f + 0.25f * (float) run);
        // Read back from the processor instead of reusing the number set above, because the loop
        // below compares with an exact ==.
        const double wanted = kelvo.slots.wantedRenderFor (kSlot, source.get()).stretch;
        const auto start = Clock::now();
        kelvo.slots.renderWake.signal();
        for (;;)
        {
            const auto playable = kelvo.slots.getPlayableBuffer (kSlot);
            if (playable != source && playable->stretch == wanted)
                break;
            // The poll interval limits the precision: a finished render may be noticed 0.2 ms
            // late, or more if the sleep overruns.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        times.push_back (millisecondsSince (start));
    }
    std::sort (times.begin(), times.end());
    install (kelvo, nullptr);
    return times[times.size() / 2];
}

// How long the processor's teardown waits for a resynthesis of an eight-second stereo sound that is
// under way.
double stopMidRender()
{
    auto kelvo = std::make_unique<KelvoProcessor>();
    kelvo->slots.samplesSettled.wait (10000);
    setParam (*kelvo, "resynth" + juce::String (kSlot), 1.0f);
    setParam (*kelvo, "formant" + juce::String (kSlot), 4.0f);
    install (*kelvo, makeSource (8.0, 2));
    // A zero timeout only asks whether the event is set. The loop ends once it isn't, which is
    // taken as the render having begun.
    while (kelvo->slots.rendersSettled.wait (0))
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    std::this_thread::sleep_for (std::chrono::milliseconds (200)); // past the analysis, into the frames

    const auto start = Clock::now();
    // The destructor runs inside reset(), so the figure covers the whole teardown.
    kelvo.reset();
    return millisecondsSince (start);
}
} // namespace

void runRendererBenches (const char* filter)
{
    const auto wanted = [filter] (const char* name) { return std::strncmp (name, filter, std::strlen (filter)) == 0; };
    if (! wanted ("renderer_stretch_1s_ms") && ! wanted ("renderer_stop_mid_render_ms"))
        return;

    const juce::ScopedJuceInitialiser_GUI framework;
    if (wanted ("renderer_stretch_1s_ms"))
        std::printf ("renderer_stretch_1s_ms=%.1f\n", stretchTurnaround());
    if (wanted ("renderer_stop_mid_render_ms"))
        std::printf ("renderer_stop_mid_render_ms=%.1f\n", stopMidRender());
}
