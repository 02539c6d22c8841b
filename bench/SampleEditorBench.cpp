/*
 * Times the sample view with a ten-minute stereo sound: rebuilding its waveform peaks when zoomed
 * in, and painting it whole into an image. Both figures share one view and one sound, which are
 * only made when the filter asks for at least one of them.
 */
#include "Bench.h"
#include "Timing.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <juce_events/juce_events.h>
#include "ui/sample/SampleEditor.h"

namespace
{
constexpr int kViewRuns = 21;
// That is 28,800,000 frames per channel, or about 230 MB of floats in stereo.
constexpr int kLongestFrames = 10 * 60 * 48000; // the longest sound the loader takes: ten minutes

SampleBuffer::Ptr tenMinutesStereo()
{
    SampleBuffer::Ptr sound = new SampleBuffer();
    sound->audio.setSize (2, kLongestFrames);
    for (int c = 0; c < 2; ++c)
    {
        auto* data = sound->audio.getWritePointer (c);
        // The decay restarts every 24000 frames, half a second, and falls to about exp (-6) =
        // 0.0025 before the next hit. Adding c shifts the second channel by one radian, so the two
        // channels differ.
        for (int i = 0; i < kLongestFrames; ++i)
            data[i] = (float) (std::sin (i * 0.01 + c) * std::exp (-(i % 24000) / 4000.0));
    }
    sound->numChannels = 2;
    sound->numSamples = kLongestFrames;
    sound->sampleRate = 48000.0;
    return sound;
}
} // namespace

void runSampleEditorBenches (const char* filter)
{
    // The whole word "editor" selects both figures, though neither name begins with it; any other
    // filter is matched as a name prefix.
    const bool group = std::strcmp (filter, "editor") == 0;
    const auto wanted = [filter, group] (const char* name)
    { return group || std::strncmp (name, filter, std::strlen (filter)) == 0; };
    if (! wanted ("waveform_rebuild_ms") && ! wanted ("sample_editor_paint_ms"))
        return;

    const juce::ScopedJuceInitialiser_GUI framework;
    SampleEditor view;
    view.setSize (630, 155); // the sample view of the default 800 px window
    view.buffer = view.peakSource = tenMinutesStereo();

    // The picture at the deepest zoom, built from the whole sound.
    if (wanted ("waveform_rebuild_ms"))
    {
        view.span = 1.0f / 32.0f;
        std::printf ("waveform_rebuild_ms=%.3f\n", medianMs (kViewRuns, [&] { view.rebuildPeaks(); }));
    }

    // One paint of the loaded view at full view, with a slice set and an envelope drawn.
    if (wanted ("sample_editor_paint_ms"))
    {
        view.span = 1.0f;
        // The peaks may still be those of the zoomed span above, so they are rebuilt for the full
        // view, outside the timing.
        view.rebuildPeaks();
        EnvelopeSettings envelope;
        envelope.on.store (true);
        envelope.count.store (2);
        envelope.x[1].store (1.0f);
        envelope.y[0].store (1.0f);
        envelope.y[1].store (0.5f);
        view.ampEnv = &envelope;
        view.editEnv = 0;
        view.trimEnd = 0.8f;
        // Made once, so allocating and clearing it isn't part of the figure; each run paints over
        // the last.
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        std::printf ("sample_editor_paint_ms=%.3f\n", medianMs (kViewRuns,
                                                                [&]
                                                                {
                                                                    juce::Graphics g (image);
                                                                    view.paintEntireComponent (g, true);
                                                                }));
    }
}
