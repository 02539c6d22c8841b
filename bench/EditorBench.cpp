#include "Bench.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include <juce_events/juce_events.h>
#include "host/EditorSnapshot.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr int kPaints = 50;
constexpr int kIdleSteps = 2000;

template <typename Work>
double medianMs (int count, Work&& work)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element (times.begin(), times.begin() + count / 2, times.end());
    return times[(size_t) count / 2];
}
} // namespace

void runEditorBenches (const char* filter)
{
    const auto wanted = [filter] (const char* name) { return std::strncmp (name, filter, std::strlen (filter)) == 0; };
    if (! wanted ("editor_paint_ms") && ! wanted ("editor_idle_tick_us"))
        return;

    const juce::ScopedJuceInitialiser_GUI framework;
    KelvoProcessor kelvo;
    kelvo.slots.samplesSettled.wait (60000);
    EditorSnapshot snapshot (kelvo);  // the window at its default 800 x 693
    snapshot.settle();

    // A full paint of the window into an image.
    if (wanted ("editor_paint_ms"))
    {
        juce::Image image (juce::Image::ARGB, snapshot.editor().getWidth(), snapshot.editor().getHeight(), true);
        std::printf ("editor_paint_ms=%.3f\n", medianMs (kPaints, [&]
        {
            juce::Graphics g (image);
            snapshot.editor().paintEntireComponent (g, true);
        }));
    }

    // One timer tick and one animation frame of a window where nothing changes.
    if (wanted ("editor_idle_tick_us"))
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kIdleSteps; ++i)
            snapshot.step();
        const double us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        std::printf ("editor_idle_tick_us=%.2f\n", us / kIdleSteps);
    }
}
