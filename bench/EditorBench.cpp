#include "Bench.h"
#include "Timing.h"
#include <algorithm>
#include <cmath>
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
} // namespace

void runEditorBenches (const char* filter)
{
    // "editor" names the whole group, whatever its figures are called; any other filter is a name prefix.
    const bool group = std::strcmp (filter, "editor") == 0;
    const auto wanted = [filter, group] (const char* name)
    { return group || std::strncmp (name, filter, std::strlen (filter)) == 0; };
    if (! wanted ("editor_paint_ms") && ! wanted ("editor_idle_tick_us") && ! wanted ("editor_frame_us") &&
        ! wanted ("editor_bezel_us") && ! wanted ("editor_undo_poll_us") && ! wanted ("grid_paint_ms") &&
        ! wanted ("analyser_frame_us"))
        return;

    const juce::ScopedJuceInitialiser_GUI framework;
    KelvoProcessor kelvo;
    kelvo.slots.samplesSettled.wait (60000);
    EditorSnapshot snapshot (kelvo); // the window at its default 800 x 693
    snapshot.settle();

    // A full paint of the window into an image.
    if (wanted ("editor_paint_ms"))
    {
        juce::Image image (juce::Image::ARGB, snapshot.editor().getWidth(), snapshot.editor().getHeight(), true);
        std::printf ("editor_paint_ms=%.3f\n", medianMs (kPaints,
                                                         [&]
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
        std::printf ("editor_bezel_us=%.1f\n", 1000.0 * medianMs (kPaints,
                                                                  [&]
                                                                  {
                                                                      bezel.computeField (time += 0.05);
                                                                      bezel.shade();
                                                                  }));
    }

    // A full paint of the step grid at the window's scale with everything it can draw: every step on, ratchets,
    // gates, locks, nudges, a selection with its arrows, the playhead, the note lane and a tip card.
    if (wanted ("grid_paint_ms"))
    {
        StepGrid& grid = snapshot.editor().stepGrid;
        const float scale = (float) snapshot.editor().getWidth() / 600.0f;
        juce::Image image (juce::Image::ARGB, (int) std::ceil (grid.getWidth() * scale),
                           (int) std::ceil (grid.getHeight() * scale), true);
        const auto paintGrid = [&]
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            grid.paintEntireComponent (g, false);
        };
        // The default pattern as a new window shows it.
        std::printf ("grid_paint_default_ms=%.3f\n", medianMs (kPaints, paintGrid));

        grid.activeMask = 0xffffffffu;
        grid.lockMask = 0xffffffffu;
        for (int s = 0; s < StepGrid::kSteps; ++s)
        {
            grid.ratchets[s] = 1 + s % 3;
            grid.gateLengths[s] = 1;
            grid.nudgeMs[s] = (float) (s % 5) * 10.0f - 20.0f;
            grid.pitches[s] = (float) (s % 7) - 3.0f;
            for (int h = 0; h < StepGrid::kHits; ++h)
                grid.velocities[s][h] = 40.0f + (float) ((s * 7 + h * 23) % 88);
        }
        // Gates need room: every fourth step off, the step before it held over it.
        for (int s = 3; s < StepGrid::kSteps; s += 4)
        {
            grid.activeMask &= ~(1u << s);
            grid.gateLengths[s - 1] = 2;
        }
        grid.selection.mask = 0x0f0f0f0fu;
        grid.selection.primaryStep = 0;
        grid.playStep = 9;
        grid.pitchLaneOpen = 1.0f;
        grid.gateHintStep = 2;
        grid.gateHintAmount = 1.0f;
        grid.nudgeHintStep = 5;
        grid.nudgeHintAmount = 1.0f;
        std::printf ("grid_paint_ms=%.3f\n", medianMs (kPaints, paintGrid));
    }

    // One frame of the EQ page's spectrum: the analyser's update from a busy tap and the repaint of its graph at
    // the window's scale, as the animation asks for it.
    if (wanted ("analyser_frame_us"))
    {
        auto& drawer = snapshot.editor().fxDrawer;
        auto& tap = kelvo.mailboxes.spectrumTap;
        std::vector<float> noise (SpectrumTap::kRingSize);
        juce::Random random (7);
        for (auto& v : noise)
            v = random.nextFloat() * 2.0f - 1.0f;
        tap.append (noise.data(), nullptr, (int) noise.size());
        drawer.page = 3;
        drawer.openAmount = 1.0f;
        const float scale = (float) snapshot.editor().getWidth() / KelvoEditor::kDesignWidth;
        const auto area = drawer.graphArea.expanded (2.0f);
        juce::Image image (juce::Image::ARGB, (int) std::ceil (drawer.getWidth() * scale),
                           (int) std::ceil (drawer.getHeight() * scale), true);
        const double ms = medianMs (kPaints * 4,
                                    [&]
                                    {
                                        drawer.analyzer.update (tap, drawer.graphArea, 1.0f / 60.0f);
                                        juce::Graphics g (image);
                                        g.addTransform (juce::AffineTransform::scale (scale));
                                        g.reduceClipRegion (area.getSmallestIntegerContainer());
                                        drawer.paint (g);
                                    });
        std::printf ("analyser_frame_us=%.1f\n", ms * 1000.0);
    }
}
