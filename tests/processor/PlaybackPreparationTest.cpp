/*
 * Checks what preparing for playback sets up: buffer sizes, histories, filter and gain starting
 * values, and the instruction set the chain runs with. Most tests call prepareToPlay with a rate
 * and block size and then read the chain's state directly. Parameters are set before preparing,
 * because the starting values are taken from them at that moment. The last fixture renders the
 * same music with two instruction sets and compares the output bit by bit.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "platform/simd/InstructionSet.h"
#include "support/EngineRig.h"
#include "support/ProcessorFixture.h"

using PlaybackPreparation = kelvotest::ProcessorTest;

TEST_F (PlaybackPreparation, TinyBlocksGetOneSampleBuffers)
{
    // A block size of 0 is treated as 1, so the buffers are never empty.
    for (int block : { 0, 1 })
    {
        processor->prepareToPlay (48000.0, block);
        EXPECT_EQ (processor->chain.trackBuffer.getNumSamples(), 1);
        EXPECT_EQ (processor->chain.sidechainDb.getNumChannels(), 1);
        EXPECT_EQ (processor->chain.masterGainsCapacity, 1);
    }
}

TEST_F (PlaybackPreparation, BuffersAndHistoriesFollowRateAndBlock)
{
    processor->prepareToPlay (48000.0, 256);
    EXPECT_DOUBLE_EQ (processor->hostRate, 48000.0);
    // The history holds four seconds: 4 x 48000 = 192000 samples here, and 4 x 44100 = 176400
    // below.
    EXPECT_EQ (processor->chain.historyBuffers[0].getNumSamples(), 192000);
    EXPECT_EQ (processor->chain.historyBuffers[7].getNumChannels(), 2);
    EXPECT_EQ (processor->chain.previewBuffer.getNumSamples(), 256);
    EXPECT_EQ (processor->chain.reverbSendBuffer.getNumChannels(), 2);
    EXPECT_EQ (processor->chain.masterGainsCapacity, 256);
    EXPECT_FLOAT_EQ (processor->mailboxes.spectrumTap.sampleRate.load(), 48000.0f);
    // The coefficient belongs to a time constant of 24 samples, which is half a millisecond at 48
    // kHz, and comes to about 0.0408.
    EXPECT_NEAR (processor->chain.sidechainCoeffs[0], 1.0 - std::exp (-1.0 / 24.0), 1.0e-12);

    processor->prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor->chain.historyBuffers[0].getNumSamples(), 176400);
}

TEST_F (PlaybackPreparation, RatesNoInterfaceRunsAtAreNotFollowed)
{
    // Plays one stereo block of 256 samples and reports whether every output sample is finite.
    const auto playsABlock = [this]
    {
        juce::AudioBuffer<float> out (2, 256);
        juce::MidiBuffer midi;
        processor->processBlock (out, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                if (! std::isfinite (out.getSample (c, i)))
                    return false;
        return true;
    };

    // A processor never prepared stays as it was built, and plays.
    processor->prepareToPlay (5.0e7, 256);
    EXPECT_DOUBLE_EQ (processor->hostRate, 44100.0);
    EXPECT_TRUE (playsABlock());

    // The fastest interfaces' rate is followed; a rate beyond it, or none, keeps the last preparation.
    processor->prepareToPlay (768000.0, 256);
    // 768000 itself is still accepted, and four seconds of it make 3072000 samples.
    EXPECT_EQ (processor->chain.historyBuffers[0].getNumSamples(), 3072000);
    processor->prepareToPlay (48000.0, 256);
    // The list starts just above the limit and includes zero, a negative rate, infinity and NaN.
    // Each must leave both the rate and the history length from the 48 kHz preparation in place.
    for (const double rate : { 768001.0, 5.0e7, 1.0e300, 0.0, -48000.0, (double) INFINITY, (double) NAN })
    {
        processor->prepareToPlay (rate, 256);
        EXPECT_DOUBLE_EQ (processor->hostRate, 48000.0) << rate;
        EXPECT_EQ (processor->chain.historyBuffers[0].getNumSamples(), 192000) << rate;
    }
    EXPECT_TRUE (playsABlock());
}

TEST_F (PlaybackPreparation, RepeatedPrepareKeepsBlockMemoryButClearsHistory)
{
    processor->prepareToPlay (48000.0, 512);
    // Equal addresses after the second call show that the block buffers were not allocated again
    // for an unchanged size.
    const float* trackMemory = processor->chain.trackBuffer.getReadPointer (0);
    const float* sendMemory = processor->chain.delaySendBuffer.getReadPointer (1);
    // Marks one history sample and moves the position, so the second preparation has something to
    // clear.
    processor->chain.historyBuffers[2].setSample (0, 100, 0.5f);
    processor->chain.historyPos = 1234;

    processor->prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor->chain.trackBuffer.getReadPointer (0), trackMemory);
    EXPECT_EQ (processor->chain.delaySendBuffer.getReadPointer (1), sendMemory);
    EXPECT_EQ (processor->chain.historyBuffers[2].getSample (0, 100), 0.0f);
    EXPECT_EQ (processor->chain.historyPos, 0);
}

TEST_F (PlaybackPreparation, FilterCutoffsAndLevelsAreLimited)
{
    setParam ("lpCutoff0", 20000.0f);
    setParam ("level1", -60.0f);
    setParam ("level2", -6.0f);
    processor->prepareToPlay (48000.0, 128);
    EXPECT_FLOAT_EQ (processor->chain.trackFilters[0].lpCutoff, 20000.0f);
    processor->prepareToPlay (32000.0, 128);
    // The cutoff may reach at most 0.49 of the sample rate. At 32 kHz that is 15680 Hz, below the
    // 20000 asked for; at 48 kHz it is 23520, so the parameter passes unchanged.
    EXPECT_FLOAT_EQ (processor->chain.trackFilters[0].lpCutoff, 0.49f * 32000.0f);
    EXPECT_TRUE (std::isnan (processor->chain.trackFilters[0].lpLock));
    // A level of -60 dB counts as silence and gives a gain of exactly 0, not the 0.001 the formula
    // would give.
    EXPECT_EQ (processor->chain.levelGains[1].gain, 0.0f);
    EXPECT_NEAR (processor->chain.levelGains[2].gain, std::pow (10.0f, -6.0f / 20.0f), 1.0e-6f);
    // Track 0 was not set, so this is the default level of -4 dB, a gain of about 0.631.
    EXPECT_NEAR (processor->chain.levelGains[0].gain, std::pow (10.0f, -4.0f / 20.0f), 1.0e-6f);
}

TEST_F (PlaybackPreparation, ReportsNoLatencyAndReleaseKeepsBuffers)
{
    processor->prepareToPlay (48000.0, 64);
    EXPECT_EQ (processor->getLatencySamples(), 0);
    // The marked sample must survive the release, so stopping playback neither frees nor clears
    // the history.
    processor->chain.historyBuffers[0].setSample (1, 5, 0.25f);
    processor->releaseResources();
    EXPECT_EQ (processor->chain.historyBuffers[0].getSample (1, 5), 0.25f);
    EXPECT_EQ (processor->chain.trackBuffer.getNumSamples(), 64);
}

TEST_F (PlaybackPreparation, SmoothersStartAtTheirParameters)
{
    setParam ("masterVolume", -6.0f);
    setParam ("shuffle", 0.4f);
    processor->prepareToPlay (48000.0, 64);
    EXPECT_NEAR (processor->chain.masterVolumeSmoothed.getCurrentValue(), std::pow (10.0f, -6.0f / 20.0f), 1.0e-6f);
    // The smoother already stands at its target of about 0.501, so playback starts without a ramp.
    EXPECT_FALSE (processor->chain.masterVolumeSmoothed.isSmoothing());
    EXPECT_NEAR (processor->sequencer.shuffleSmoothed.getCurrentValue(), 0.4, 1.0e-6);
}

namespace
{
// The whole chain at work: voices reading whole steps, EQs, drives, delays and reverbs on four
// tracks, the master EQ.
class ChosenInstructionSet : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the lines below use the processor it provides.
        EngineTest::SetUp();
        keepOnlyTracks ({ 0, 1, 2, 3 });
        for (int t = 0; t < 4; ++t)
        {
            // Every track gets a different sound and different effect amounts, so the tracks do
            // not all do the same work.
            kelvotest::installSound (*processor, t, kelvotest::makeBurst (4800, 200.0 + 300.0 * t));
            setParam ("eq" + juce::String (t), 1.0f);
            processor->effects.trackEq[t].hp.store (80.0f + 40.0f * (float) t);
            processor->effects.trackEq[t].bellCount.store (1);
            processor->effects.trackEq[t].gain[0].store (4.0f);
            // The version is raised after the EQ fields are stored, so a reader that sees the new
            // number also finds the new settings.
            processor->effects.trackEq[t].version.fetch_add (1);
            setParam ("delay" + juce::String (t), 0.2f * (float) t);
            setParam ("reverb" + juce::String (t), 0.5f - 0.1f * (float) t);
        }
        setParam ("drive2", 0.4f);
        processor->effects.masterEq.hp.store (40.0f);
        processor->effects.masterEq.version.fetch_add (1);
    }

    juce::AudioBuffer<float> play()
    {
        // Going back to position 0 and preparing again gives each render the same starting point,
        // without which two runs could not match bit for bit. Preparing is also when the chain
        // picks its instruction set.
        rig->transport.ppq = 0.0;
        rig->prepare (48000.0, 256);
        return rig->render (48000);
    }

    static bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
            return false;
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 differ here, and a NaN
        // matches only the same bit pattern. The sizes are compared first, so memcmp stays inside
        // both buffers.
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) !=
                0)
                return false;
        return true;
    }
};
} // namespace

TEST_F (ChosenInstructionSet, OneSwitchNarrowsTheWholeChainWithTheSameBits)
{
    // Without AVX2 there is no wide result to set against the baseline.
    if (simd::detectedInstructionSet() != simd::InstructionSet::avx2)
        GTEST_SKIP() << "this processor has no AVX2";
    const auto wide = play();
    EXPECT_EQ (processor->chain.instructionSet, simd::InstructionSet::avx2);
    const auto wideLoop = processor->renderLoop ({ 0, 1, 2, 3 }, true, 120.0, 48000.0);

    juce::AudioBuffer<float> narrow, narrowLoop;
    {
        // The override lasts to the end of this block, so both the playback and the loop render
        // must take place inside it.
        const simd::ScopedInstructionSet baseline (simd::InstructionSet::baseline);
        narrow = play();
        EXPECT_EQ (processor->chain.instructionSet, simd::InstructionSet::baseline);
        narrowLoop = processor->renderLoop ({ 0, 1, 2, 3 }, true, 120.0, 48000.0);
    }
    // Two silent renders would also match, so the output must be clearly audible for the
    // comparison to mean anything.
    EXPECT_GT (wide.getMagnitude (0, wide.getNumSamples()), 0.05f);
    EXPECT_TRUE (sameBits (wide, narrow));
    ASSERT_GT (wideLoop.getNumSamples(), 0);
    EXPECT_TRUE (sameBits (wideLoop, narrowLoop));

    // The choice holds until the processor is prepared again.
    play();
    EXPECT_EQ (processor->chain.instructionSet, simd::InstructionSet::avx2);
}
