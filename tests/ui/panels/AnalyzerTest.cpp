/*
 * Feeds a SpectrumTap with known tones or silence and checks the levels that Analyzer::update
 * derives from it for the columns of a graph. The last argument of update is the frame time in
 * seconds, which sets how far a column may fall. Its result asks for a repaint, and the update
 * that turns visible off still returns true, so that the old curve gets erased.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "support/AllocationCounter.h"
#include "ui/panels/Analyzer.h"
#include "ui/panels/BoxGraphics.h"

namespace
{
const juce::Rectangle<float> kGraph (12.0f, 18.0f, 168.0f, 44.0f);

void writeSine (SpectrumTap& tap, float hz, float amplitude, int samples)
{
    // The rate comes from the tap, so a test that wants another one must set it before writing.
    const float rate = tap.sampleRate.load();
    std::vector<float> block ((size_t) samples);
    for (int i = 0; i < samples; ++i)
        block[(size_t) i] = amplitude * std::sin (juce::MathConstants<float>::twoPi * hz * (float) i / rate);
    tap.append (block.data(), nullptr, samples);
}

// The column whose centre frequency lies nearest f.
size_t columnOf (float hz)
{
    // The axis is logarithmic from 20 Hz over a factor of 1000: 1000 Hz gives 168 x ln 50 / ln
    // 1000 = 95.1, so column 95.
    return (size_t) std::lround (kGraph.getWidth() * std::log (hz / 20.0f) / std::log (1000.0f));
}
} // namespace

TEST (Analyzer, FullScaleSineReadsZeroDecibelsAtItsColumn)
{
    auto tap = std::make_unique<SpectrumTap>();
    tap->sampleRate = 48000.0f;
    writeSine (*tap, 1000.0f, 1.0f, 8192);
    boxgfx::Analyzer analyzer;
    EXPECT_TRUE (analyzer.update (*tap, kGraph, 1.0f / 60.0f));
    ASSERT_EQ (analyzer.columns.size(), 169u) << "a graph 168 wide has 169 columns";
    EXPECT_NEAR (analyzer.columns[columnOf (1000.0f)], 0.0f, 1.5f);
    EXPECT_LT (analyzer.columns[columnOf (100.0f)], -40.0f) << "a decade away the sine is far down";
    EXPECT_TRUE (analyzer.visible);
}

TEST (Analyzer, AfterSilenceColumnsFallFortyDecibelsASecondThenGoQuiet)
{
    auto tap = std::make_unique<SpectrumTap>();
    writeSine (*tap, 1000.0f, 1.0f, 8192);
    boxgfx::Analyzer analyzer;
    // A frame time of zero is enough to take up the peak, as rising levels do not wait.
    analyzer.update (*tap, kGraph, 0.0f);
    const float peak = analyzer.columns[columnOf (1000.0f)];
    tap->appendSilence (8192);

    analyzer.update (*tap, kGraph, 0.05f);
    // 40 dB a second over 0.05 s is 2 dB.
    EXPECT_NEAR (analyzer.columns[columnOf (1000.0f)], peak - 2.0f, 1e-3f);
    analyzer.update (*tap, kGraph, 0.5f);
    // Capped at 0.1 s, the frame takes 4 dB more, 6 in all; uncapped it would take 20.
    EXPECT_NEAR (analyzer.columns[columnOf (1000.0f)], peak - 6.0f, 1e-3f) << "a long frame counts as 0.1 s";

    int frames = 0;
    while (analyzer.visible && frames < 1000)
    {
        analyzer.update (*tap, kGraph, 0.1f);
        ++frames;
    }
    // At 4 dB a frame, 25 frames cover 100 dB.
    EXPECT_LE (frames, 25) << "from 0 dB to the floor within a few seconds";
    EXPECT_FALSE (analyzer.visible);
    EXPECT_FALSE (analyzer.update (*tap, kGraph, 0.1f)) << "the frame it fell quiet asked for the last repaint";
}

TEST (Analyzer, OneMoreRepaintAfterTheGraphFallsQuiet)
{
    auto tap = std::make_unique<SpectrumTap>();
    boxgfx::Analyzer analyzer;
    analyzer.visible = true; // the previous frame still showed something
    EXPECT_TRUE (analyzer.update (*tap, kGraph, 0.016f));
    EXPECT_FALSE (analyzer.visible);
    EXPECT_FALSE (analyzer.update (*tap, kGraph, 0.016f));
}

TEST (Analyzer, NarrowLowColumnsInterpolateAndWideHighColumnsTakeTheirLoudestBin)
{
    auto tap = std::make_unique<SpectrumTap>();
    // A tone between the centres of two high columns still shows at full height in the one that holds it.
    writeSine (*tap, 15000.0f, 1.0f, 8192);
    boxgfx::Analyzer analyzer;
    analyzer.update (*tap, kGraph, 0.0f);
    // The display is tilted by 3 dB an octave around 1 kHz: 15 kHz lies 3.9 octaves up, so a
    // full-scale sine reads about 11.7 dB there.
    const float tilt = 3.0f * std::log2 (15.0f);
    EXPECT_NEAR (analyzer.columns[columnOf (15000.0f)], tilt, 1.5f);
    // The 20 Hz column lies within one bin: between bins 0 and 1, which a 15 kHz tone leaves empty.
    EXPECT_LT (analyzer.columns[0], -60.0f);
}

TEST (Analyzer, AllocatesOnlyWhenTheColumnCountChanges)
{
    auto tap = std::make_unique<SpectrumTap>();
    writeSine (*tap, 440.0f, 0.5f, 8192);
    boxgfx::Analyzer analyzer;
    analyzer.update (*tap, kGraph, 0.016f);
    {
        // Counting starts after the first update, which had to size the columns.
        kelvotest::AllocationCounter counter;
        for (int i = 0; i < 10; ++i)
            analyzer.update (*tap, kGraph, 0.016f);
        analyzer.clear();
        analyzer.update (*tap, kGraph, 0.016f); // emptied columns come back into the same storage
        EXPECT_EQ (counter.count(), 0);
    }
    analyzer.update (*tap, kGraph.withWidth (300.0f), 0.016f);
    EXPECT_EQ (analyzer.columns.size(), 301u);
}
