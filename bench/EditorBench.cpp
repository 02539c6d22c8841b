#include "Bench.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include <juce_events/juce_events.h>
#include "host/EditorSnapshot.h"
#include "ui/GlassBezel.h"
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
    if (! wanted ("editor_paint_ms") && ! wanted ("editor_idle_tick_us") && ! wanted ("editor_frame_us")
        && ! wanted ("editor_bezel_us") && ! wanted ("editor_undo_poll_us"))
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

    // One look of the undo watch, which the idle tick runs every sixth tick: a whole-state snapshot compared.
    if (wanted ("editor_undo_poll_us"))
        std::printf ("editor_undo_poll_us=%.1f\n", 1000.0 * medianMs (kPaints, [&] { kelvo.undoWatch (false); }));

    // Animation frames while the drawer slides open and shut and the selected track plays, so the bezel glows.
    // A window on screen recomputes the bezel's field every 50 ms, every third frame at 60 Hz; this window is
    // not on screen, so the loop does that part itself at the same pace, on the editor's own bezel.
    if (wanted ("editor_frame_us"))
    {
        kelvo.readouts.playStep[kelvo.getInstrumentType()].store (0);
        auto& editor = snapshot.editor();
        constexpr int kFrames = 600, kSlide = 30, kBezelEvery = 3;
        double total = 0.0;
        for (int i = 0; i < kFrames; ++i)
        {
            if (i % kSlide == 0)
                editor.setMode (editor.getMode() == 0 ? 3 : 0);
            const auto start = std::chrono::steady_clock::now();
            snapshot.frames().tick (EditorSnapshot::kFrameSeconds);
            if (i % kBezelEvery == 0)
            {
                editor.bezel.computeField (editor.bezelPhase * 0.27);
                editor.bezel.shade();
            }
            total += std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        }
        std::printf ("editor_frame_us=%.2f\n", total / kFrames);
        kelvo.readouts.playStep[kelvo.getInstrumentType()].store (-1);
    }

    // One recomputation of the bezel: its field over the band's noise cells and the band's shading.
    if (wanted ("editor_bezel_us"))
    {
        GlassBezel bezel;
        double time = 0.0;
        std::printf ("editor_bezel_us=%.1f\n", 1000.0 * medianMs (kPaints, [&]
        {
            bezel.computeField (time += 0.05);
            bezel.shade();
        }));
    }
}
