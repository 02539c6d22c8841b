#include <gtest/gtest.h>
#include <vector>

#include "platform/Lv2Position.h"
#include "support/Signals.h"

using PositionInfo = juce::AudioPlayHead::PositionInfo;

namespace
{
using kelvotest::kTestRate;

// What the LV2 wrapper makes of a host's position message.
PositionInfo message (double bpm, bool playing, juce::Optional<double> ppq, juce::Optional<juce::int64> frame = {})
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setIsPlaying (playing);
    info.setPpqPosition (ppq);
    info.setTimeInSamples (frame);
    if (frame.hasValue())
        info.setTimeInSeconds ((double) *frame / kTestRate);
    info.setBarCount (3);
    return info;
}

// One block as the wrapper hands it over: a message, or nothing.
struct Block
{
    int samples;
    juce::Optional<PositionInfo> reported;
};

// The position the layer gives each block, in order.
std::vector<juce::Optional<PositionInfo>> run (platform::Lv2Position& layer, const std::vector<Block>& blocks)
{
    std::vector<juce::Optional<PositionInfo>> out;
    for (const auto& b : blocks)
        out.push_back (layer.forBlock (b.reported, b.samples, kTestRate));
    return out;
}

double ppqOf (const juce::Optional<PositionInfo>& p)
{
    return p.hasValue() ? p->getPpqPosition().orFallback (-1.0) : -1.0;
}
} // namespace

TEST (Lv2Position, NothingIsReportedBeforeTheHostsFirstMessage)
{
    platform::Lv2Position layer;
    for (const auto& p : run (layer, { { 512, {} }, { 64, {} } }))
        EXPECT_FALSE (p.hasValue());
}

TEST (Lv2Position, RollingTransportAdvancesByEachBlockAtTheLastTempo)
{
    const struct
    {
        double bpm;
        std::vector<int> blockSizes;
    } cases[] = { { 120.0, { 512, 512, 512, 512 } },
                  { 120.0, { 1, 4096, 37, 511, 1 } },
                  { 90.0, { 256, 1000, 64 } },
                  { 174.5, { 128, 128, 2048 } } };

    for (const auto& c : cases)
    {
        platform::Lv2Position layer;
        std::vector<Block> blocks;
        for (size_t i = 0; i < c.blockSizes.size(); ++i)
            blocks.push_back (
                { c.blockSizes[i], i == 0 ? message (c.bpm, true, 2.0, 96000) : juce::Optional<PositionInfo>() });

        const auto positions = run (layer, blocks);
        juce::int64 done = 0;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const auto& p = positions[i];
            ASSERT_TRUE (p.hasValue()) << c.bpm << " BPM, block " << i;
            EXPECT_TRUE (p->getIsPlaying());
            EXPECT_EQ (p->getBpm().orFallback (0.0), c.bpm);
            EXPECT_NEAR (ppqOf (p), 2.0 + (double) done * c.bpm / 60.0 / kTestRate, 1.0e-12)
                << c.bpm << " BPM, block " << i;
            EXPECT_EQ (p->getTimeInSamples().orFallback (-1), 96000 + done) << "block " << i;
            EXPECT_DOUBLE_EQ (p->getTimeInSeconds().orFallback (-1.0), (double) (96000 + done) / kTestRate);
            done += c.blockSizes[i];
        }
    }
}

TEST (Lv2Position, StoppedTransportStaysWhereItIs)
{
    // A host's transport speed of 0 reaches the processor as a position that is not playing.
    platform::Lv2Position layer;
    const auto positions = run (layer,
                                { { 512, message (120.0, false, 7.25, 1000) }, { 512, {} }, { 4096, {} }, { 1, {} } });
    for (const auto& p : positions)
    {
        ASSERT_TRUE (p.hasValue());
        EXPECT_FALSE (p->getIsPlaying());
        EXPECT_EQ (ppqOf (p), 7.25);
        EXPECT_EQ (p->getTimeInSamples().orFallback (-1), 1000);
    }
}

TEST (Lv2Position, EachMessageReplacesTheCarriedPosition)
{
    // Rolling at 120 BPM (24,000 samples a beat), then the host relocates backwards and changes tempo,
    // then stops, then starts again elsewhere.
    platform::Lv2Position layer;
    const auto positions = run (layer, { { 12000, message (120.0, true, 0.0, 0) },
                                         { 12000, {} },
                                         { 12000, message (60.0, true, 16.0) }, // a loop back or a jump
                                         { 12000, {} },
                                         { 12000, {} },
                                         { 12000, message (60.0, false, 17.0) },
                                         { 12000, {} },
                                         { 6000, message (140.0, true, 1.0) },
                                         { 6000, {} } });
    const double expected[] = { 0.0, 0.5, 16.0, 16.25, 16.5, 17.0, 17.0, 1.0, 1.0 + 6000.0 * 140.0 / 60.0 / kTestRate };
    const bool playing[] = { true, true, true, true, true, false, false, true, true };
    ASSERT_EQ (positions.size(), std::size (expected));
    for (size_t i = 0; i < positions.size(); ++i)
    {
        EXPECT_NEAR (ppqOf (positions[i]), expected[i], 1.0e-12) << "block " << i;
        EXPECT_EQ (positions[i]->getIsPlaying(), playing[i]) << "block " << i;
    }
    // A message's own fields come through as the host sent them; carried blocks drop the bar, which
    // the carried position no longer matches.
    EXPECT_EQ (positions[7]->getBarCount().orFallback (-1), 3);
    EXPECT_FALSE (positions[8]->getBarCount().hasValue());
}

TEST (Lv2Position, PositionWithoutBeatsIsReadFromTheFrameAtTheTempo)
{
    // A host that gives bar, beat within the bar and frame (jalv) reaches the processor without a
    // position in quarter notes.
    platform::Lv2Position layer;
    const auto positions = run (layer, { { 512, message (120.0, true, {}, 7 * 24000 + 6000) },
                                         { 512, {} },
                                         { 512, message (120.0, false, {}, 48000) } });
    EXPECT_DOUBLE_EQ (ppqOf (positions[0]), 7.25);
    EXPECT_NEAR (ppqOf (positions[1]), 7.25 + 512.0 / 24000.0, 1.0e-12);
    EXPECT_DOUBLE_EQ (ppqOf (positions[2]), 2.0);

    // Without a tempo or a frame there is no position in quarter notes to give.
    platform::Lv2Position untimed;
    auto noTempo = message (120.0, true, {}, 48000);
    noTempo.setBpm ({});
    const auto bare = run (untimed, { { 512, noTempo }, { 512, {} }, { 512, message (120.0, true, {}) } });
    EXPECT_FALSE (bare[0]->getPpqPosition().hasValue());
    EXPECT_FALSE (bare[1]->getPpqPosition().hasValue());
    EXPECT_EQ (bare[1]->getTimeInSamples().orFallback (-1), 48512);
    EXPECT_FALSE (bare[2]->getPpqPosition().hasValue());
}

TEST (Lv2Position, ResetForgetsTheCarriedPosition)
{
    platform::Lv2Position layer;
    run (layer, { { 512, message (120.0, true, 4.0) }, { 512, {} } });
    layer.reset();
    EXPECT_FALSE (layer.forBlock ({}, 512, kTestRate).hasValue());
}
