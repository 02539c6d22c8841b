#include "support/EngineRig.h"
#include "support/Signals.h"
#include <cstring>

using kelvotest::installSound;
using kelvotest::makeSound;

namespace
{
using kelvotest::kTestRate;
using kelvotest::kSixteenth;

SampleBuffer::Ptr tone (double hz, int numSamples, float level = 0.3f)
{
    return makeSound (numSamples,
                      [=] (int i) { return level * (float) std::sin (kelvotest::kTwoPi * hz * i / kTestRate); });
}

class TrackInserts : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        rig->transport.playing = false;
    }

    // Track 0 hit by the pad and rendered for n samples from a fresh preparation.
    juce::AudioBuffer<float> hit (int n)
    {
        rig->prepare (kTestRate, 512);
        processor->mailboxes.padHitTrack.store (0);
        return rig->render (n);
    }

    void setBell (int track, int bell, float hz, float db)
    {
        auto& eq = processor->effects.trackEq[track];
        eq.bellCount.store (std::max (eq.bellCount.load(), bell + 1));
        eq.freq[bell].store (hz);
        eq.gain[bell].store (db);
        eq.q[bell].store (1.0f);
        eq.version.fetch_add (1);
    }

    // A block of the given shape through runInserts of track 0 alone.
    juce::AudioBuffer<float> inserts (const std::vector<float>& left, const std::vector<float>& right,
                                      const StepMark* marks = nullptr, int markCount = 0)
    {
        const int n = (int) left.size();
        juce::AudioBuffer<float> block (2, n);
        block.copyFrom (0, 0, left.data(), n);
        block.copyFrom (1, 0, right.data(), n);
        processor->runInserts (0, block, processor->chain.insertDryBuffer, marks, markCount);
        return block;
    }
};

double rmsOf (const juce::AudioBuffer<float>& b, int channel, int from, int count)
{
    return kelvotest::rms (b.getReadPointer (channel) + from, count);
}
} // namespace

TEST_F (TrackInserts, BellRaisesItsCentreFrequencyByItsGain)
{
    installSound (*processor, 0, tone (1000.0, 24000));
    const auto flat = hit (12000);
    setParam ("eq0", 1.0f);
    setBell (0, 0, 1000.0f, 12.0f);
    const auto lifted = hit (12000);
    // After the stage's 10 ms fade-in the tone comes out 12 dB louder, on both sides.
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (kelvotest::decibels (rmsOf (lifted, c, 2400, 9600) / rmsOf (flat, c, 2400, 9600)), 12.0, 0.2) << c;

    // Far from the bell the track is left as it was.
    installSound (*processor, 0, tone (60.0, 24000));
    const auto low = hit (12000);
    setParam ("eq0", 0.0f);
    const auto lowFlat = hit (12000);
    EXPECT_NEAR (kelvotest::decibels (rmsOf (low, 0, 2400, 9600) / rmsOf (lowFlat, 0, 2400, 9600)), 0.0, 0.3);
}

TEST_F (TrackInserts, EqStepLockChangesOnlyItsOwnStep)
{
    // One 1 kHz tone a step long on each of steps 0, 1 and 2; a +12 dB lock of bell 1 on step 1.
    installSound (*processor, 0, tone (1000.0, kSixteenth));
    keepOnlyTracks ({ 0 });
    setSteps (0, { 0, 1, 2 });
    setParam ("eq0", 1.0f);
    setBell (0, 0, 1000.0f, 0.0f);
    rig->transport.playing = true;

    const auto play = [this]
    {
        rig->transport.ppq = 0.0;
        rig->prepare (kTestRate, 256);
        return rig->render (3 * kSixteenth);
    };
    const auto plain = play();
    processor->pattern.plEq[0][3][1].store (12.0f);
    const auto locked = play();

    const auto stepRms = [] (const juce::AudioBuffer<float>& b, int step)
    { return rmsOf (b, 0, step * kSixteenth + 1000, 4000); };
    EXPECT_NEAR (kelvotest::decibels (stepRms (locked, 1) / stepRms (plain, 1)), 12.0, 0.3);
    for (int step : { 0, 2 })
        EXPECT_NEAR (kelvotest::decibels (stepRms (locked, step) / stepRms (plain, step)), 0.0, 0.01) << step;
    EXPECT_TRUE (std::isnan (processor->chain.trackEqStages[0].stepLocks[3])); // step 2 carried no lock
}

TEST_F (TrackInserts, MarksInEmptySegmentsStillApplyTheirLocks)
{
    rig->prepare (kTestRate, 512);
    setParam ("eq0", 1.0f);
    processor->pattern.plEq[0][0][4].store (2000.0f); // high-pass lock on step 4
    processor->pattern.plEq[0][0][5].store (300.0f);  // and another on step 5
    // A mark lying before the previous segment's end gives an empty segment but still applies its
    // locks.
    const StepMark marks[] = { { 0, 4, false, false }, { 300, 5, false, false }, { 200, 6, true, false } };
    inserts (std::vector<float> (512, 0.1f), std::vector<float> (512, 0.1f), marks, 2);
    EXPECT_EQ (processor->chain.trackEqStages[0].stepLocks[0], 300.0f);
    inserts (std::vector<float> (512, 0.1f), std::vector<float> (512, 0.1f), marks + 1, 2);
    EXPECT_TRUE (std::isnan (processor->chain.trackEqStages[0].stepLocks[0])); // locks off clears them all
}

TEST_F (TrackInserts, ZeroDriveIsTransparentAndDriveShapesTheWave)
{
    // Quiet enough that the shaper's two halves differ clearly.
    const auto wave = kelvotest::sine (220.0, 4096, 0.05f);
    std::vector<float> other (wave.size());
    for (size_t i = 0; i < wave.size(); ++i)
        other[i] = -0.5f * wave[i];

    rig->prepare (kTestRate, 4096);
    const auto clean = inserts (wave, other);
    for (int i = 0; i < 4096; ++i)
    {
        ASSERT_EQ (clean.getSample (0, i), wave[(size_t) i]) << i;
        ASSERT_EQ (clean.getSample (1, i), other[(size_t) i]) << i;
    }

    // Full drive: the negative half is driven harder than the positive one, and the make-up
    // takes 8.8 dB off.
    setParam ("drive0", 1.0f);
    rig->prepare (kTestRate, 4096);
    const auto driven = inserts (wave, other);
    const float top = juce::FloatVectorOperations::findMaximum (driven.getReadPointer (0, 2048), 2048);
    const float bottom = -juce::FloatVectorOperations::findMinimum (driven.getReadPointer (0, 2048), 2048);
    EXPECT_GT (top, 0.0f);
    EXPECT_GT (std::abs (top - bottom), 0.02f * top);
    const float makeUp = std::pow (10.0f, -8.8f / 20.0f);
    EXPECT_LT (std::max (top, bottom), 1.05f * makeUp);
}

TEST_F (TrackInserts, DriveToneFiltersAroundTheShaper)
{
    // A bright tone with the drive on thins out a low sine; a neutral tone leaves it at the
    // drive's own level.
    const auto low = kelvotest::sine (50.0, 9600, 0.2f);
    setParam ("drive0", 0.3f);
    rig->prepare (kTestRate, 9600);
    const auto neutral = inserts (low, low);
    processor->effects.driveFx[0].tone.store (1.0f); // high-pass at 600 Hz before and after the shaper
    rig->prepare (kTestRate, 9600);
    const auto bright = inserts (low, low);
    EXPECT_LT (rmsOf (bright, 0, 4800, 4800), 0.1 * rmsOf (neutral, 0, 4800, 4800));
}

TEST_F (TrackInserts, SpectrumTapShowsTheTrackAsItLeavesTheEq)
{
    installSound (*processor, 0, tone (700.0, 24000));
    processor->mailboxes.spectrumTap.source.store (0);
    const auto tapped = [this]
    {
        for (auto& v : processor->mailboxes.spectrumTap.ring)
            v.store (0.0f);
        processor->mailboxes.spectrumTap.writeIndex.store (0);
        hit (1024);
        std::vector<float> ring (1024);
        for (int i = 0; i < 1024; ++i)
            ring[(size_t) i] = processor->mailboxes.spectrumTap.ring[i].load();
        return ring;
    };
    const auto dry = tapped();
    EXPECT_EQ (processor->mailboxes.spectrumTap.writeIndex.load(), 1024);
    EXPECT_GT (kelvotest::rms (dry.data() + 512, 512), 0.05);

    // The drive comes after the tap: what the analyser sees does not change with it.
    setParam ("drive0", 1.0f);
    EXPECT_EQ (tapped(), dry);
}

namespace
{
// Every track playing a pattern of its own through its drive section: drives at rest (0 from the
// start), driven, and tones of both kinds, so pairs of tracks meet with both, one or neither drive
// left out.
class RestingDrives : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        for (int t = 0; t < 8; ++t)
        {
            installSound (*processor, t,
                          makeSound (
                              9000 + 3000 * t,
                              [t] (int i)
                              { return 0.4f * (float) std::sin (i * (0.02 + 0.011 * t)) * std::exp (-i / 4000.0f); },
                              1 + t % 2));
            clearPattern (t);
            processor->pattern.activeMask[t].store (0x11111111u << (t % 4));
            processor->effects.driveFx[t].tone.store (t % 3 == 0 ? 0.6f : t % 3 == 1 ? -0.4f : 0.0f);
        }
        setParam ("eq2", 1.0f);
        processor->effects.trackEq[2].hp.store (200.0f);
        processor->effects.trackEq[2].version.fetch_add (1);
        for (int t : { 1, 4, 5 })
            setParam ("drive" + juce::String (t), 0.45f);
    }

    // Renders from a fresh preparation, `before` samples, then `after` with track 3's drive at
    // `laterDrive`.
    juce::AudioBuffer<float> play (bool leaveOut, int before, float laterDrive, int after)
    {
        processor->chain.leaveRestingDrivesOut = leaveOut;
        setParam ("drive3", 0.6f);
        rig->transport.ppq = 0.0;
        rig->prepare (kTestRate, 256);
        auto first = rig->render (before);
        setParam ("drive3", laterDrive);
        auto second = rig->render (after);
        juce::AudioBuffer<float> all (2, before + after);
        for (int c = 0; c < 2; ++c)
        {
            all.copyFrom (c, 0, first, c, 0, before);
            all.copyFrom (c, before, second, c, 0, after);
        }
        return all;
    }

    static bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int count)
    {
        for (int c = 0; c < 2; ++c)
            if (std::memcmp (a.getReadPointer (c, from), b.getReadPointer (c, from), sizeof (float) * (size_t) count) !=
                0)
                return false;
        return true;
    }
};
} // namespace

TEST_F (RestingDrives, LeftOutTheyRenderTheSameBitsAsTheFullRun)
{
    // Track 3 is driven, then its drive is turned to 0: it ramps down, then rests.
    const auto full = play (false, 4 * kSixteenth, 0.0f, 20 * kSixteenth);
    const auto shortcut = play (true, 4 * kSixteenth, 0.0f, 20 * kSixteenth);
    EXPECT_TRUE (sameBits (full, shortcut, 0, 24 * kSixteenth));
    EXPECT_GT (full.getMagnitude (0, 24 * kSixteenth), 0.05f); // the tracks really played
    // The shortcut was taken: on every track whose drive sits at 0, and on no other.
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (processor->chain.driveResting[t], t != 1 && t != 4 && t != 5) << t;
}

TEST_F (RestingDrives, AWokenDriveStartsFromSilenceAndCatchesUp)
{
    // Track 3's drive rests a while at 0 and is then turned up again: it comes back with its filters
    // cleared instead of run through the rest, which the wet ramp from 0 keeps far below hearing,
    // and within half a second nothing tells the two apart.
    const auto restFor = 8 * kSixteenth, wokenFor = 16 * kSixteenth;
    auto rested = [&] (bool leaveOut)
    {
        processor->chain.leaveRestingDrivesOut = leaveOut;
        setParam ("drive3", 0.0f);
        rig->transport.ppq = 0.0;
        rig->prepare (kTestRate, 256);
        auto first = rig->render (restFor);
        setParam ("drive3", 0.5f);
        auto second = rig->render (wokenFor);
        EXPECT_EQ (processor->chain.driveResting[3], false);
        return std::make_pair (std::move (first), std::move (second));
    };
    const auto full = rested (false);
    const auto shortcut = rested (true);
    EXPECT_TRUE (sameBits (full.first, shortcut.first, 0, restFor));

    float largestDifference = 0.0f, lateDifference = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < wokenFor; ++i)
        {
            const float d = std::abs (full.second.getSample (c, i) - shortcut.second.getSample (c, i));
            largestDifference = std::max (largestDifference, d);
            if (i >= (int) kTestRate / 2)
                lateDifference = std::max (lateDifference, d);
        }
    EXPECT_LT (largestDifference, 1.0e-3f * full.second.getMagnitude (0, wokenFor));
    EXPECT_LT (lateDifference, 1.0e-6f);
}
