#include "support/EngineRig.h"

using kelvotest::installSound;
using kelvotest::makeSound;

namespace
{
class MasterMix : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        rig->transport.playing = false;
        installSound (*processor, 0, makeSound (48000, [] (int i) { return 0.5f * (float) std::sin (i * 0.07); }));
    }

    juce::AudioBuffer<float> hit (int n)
    {
        rig->prepare (48000.0, 512);
        processor->mailboxes.padHitTrack.store (0);
        return rig->render (n);
    }
};
} // namespace

TEST_F (MasterMix, MasterVolumeScalesTheWholeMix)
{
    const auto reference = hit (4800);
    struct Case
    {
        float db;
        float gain;
    };
    for (const auto& c : { Case { -6.0f, 0.50118723f }, Case { 6.0f, 1.9952623f }, Case { -60.0f, 0.001f } })
    {
        setParam ("masterVolume", c.db);
        const auto out = hit (4800);
        for (int i = 100; i < 4800; i += 97)
            ASSERT_NEAR (out.getSample (1, i), reference.getSample (1, i) * c.gain, 1.0e-6f) << c.db << " dB, " << i;
    }
}

TEST_F (MasterMix, NothingUnplayableReachesTheHost)
{
    // The preview joins after every track's own clean-up: a broken one must still not get through.
    processor->postPreview (makeSound (2048, [] (int i) { return i % 3 == 0 ? NAN : i % 3 == 1 ? 1.0e9f : 0.25f; }));
    const auto out = rig->render (2048);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (c, i)) && std::abs (out.getSample (c, i)) < 64.0f) << i;
    EXPECT_TRUE (std::isfinite (processor->readouts.outputPeak.load()));
}

TEST_F (MasterMix, LongerBlocksThanAnnouncedGrowTheBuffers)
{
    rig->prepare (48000.0, 512);
    processor->mailboxes.padHitTrack.store (0);
    juce::AudioBuffer<float> block (2, 3000);
    block.clear();
    juce::MidiBuffer none;
    processor->postPreview (makeSound (4800, [] (int) { return 0.1f; }));
    processor->processBlock (block, none);
    EXPECT_EQ (processor->chain.trackBuffer.getNumSamples(), 3000);
    EXPECT_EQ (processor->chain.sidechainDb.getNumSamples(), 3000);
    EXPECT_EQ (processor->chain.masterGainsCapacity, 3000);
    EXPECT_GE (processor->chain.previewBuffer.getNumSamples(), 3000);
    EXPECT_GT (block.getMagnitude (0, 2000, 1000), 0.0f);
}

TEST_F (MasterMix, AOneChannelOutputGetsTheLeftSide)
{
    setParam ("trkPan0", -1.0f);
    rig->outputChannels = 1;
    const auto out = hit (2048);
    EXPECT_EQ (out.getNumChannels(), 1);
    EXPECT_GT (out.getMagnitude (0, 0, 2048), 0.1f);
}

TEST_F (MasterMix, CompressorReductionReachesTheReadoutAndFallsBackInSilence)
{
    // Off, a loud hit takes nothing off whatever the amount says.
    setParam ("comp", 1.0f);
    hit (12000);
    EXPECT_EQ (processor->readouts.compReduction.load(), 0.0f);

    // On at full amount the threshold is -30 dB at 4:1: a hit some 10 dB under full scale loses well over 9 dB.
    setParam ("compOn", 1.0f);
    hit (12000);
    const float loud = processor->readouts.compReduction.load();
    EXPECT_GT (loud, 9.0f);
    EXPECT_LT (loud, 30.0f);

    // A smaller amount sets a higher threshold: less comes off the same hit.
    setParam ("comp", 0.5f);
    hit (12000);
    const float gentle = processor->readouts.compReduction.load();
    EXPECT_GT (gentle, 0.5f);
    EXPECT_LT (gentle, loud - 3.0f);

    // Once the sound has ended the meter's reduction falls away.
    rig->render (3 * 48000);
    EXPECT_LT (processor->readouts.compReduction.load(), 0.1f);
}

TEST_F (MasterMix, PreparingAgainClearsTheCompressorMeter)
{
    setParam ("compOn", 1.0f);
    setParam ("comp", 1.0f);
    hit (12000);
    ASSERT_GT (processor->readouts.compReduction.load(), 9.0f);
    ASSERT_GT (processor->chain.masterComp.getDisplayReduction(), 9.0f);

    // A new rate or block size starts from silence: the meter must not show the last run's squeeze.
    processor->prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor->readouts.compReduction.load(), 0.0f);
    EXPECT_EQ (processor->chain.masterComp.getDisplayReduction(), 0.0f);
}
