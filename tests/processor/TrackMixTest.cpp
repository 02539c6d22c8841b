#include "support/EngineRig.h"

using kelvotest::installSound;
using kelvotest::makeSound;

namespace
{
class TrackMix : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        rig->transport.playing = false;
    }

    // Track t hit by the pad and rendered for n samples from a fresh preparation.
    juce::AudioBuffer<float> hit (int t, int n)
    {
        rig->prepare (48000.0, 512);
        processor->mailboxes.padHitTrack.store (t);
        return rig->render (n);
    }

    static SampleBuffer::Ptr tone (double hz = 440.0, int channels = 1)
    {
        return makeSound (
            48000,
            [hz] (int i) { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0); },
            channels);
    }
};

float ratioAt (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    double num = 0.0, den = 0.0;
    for (int i = from; i < to; ++i)
    {
        num += std::abs (a.getSample (channel, i));
        den += std::abs (b.getSample (channel, i));
    }
    return (float) (num / den);
}
} // namespace

TEST_F (TrackMix, NonFiniteVoiceOutputIsSilencedBeforeTheFilters)
{
    installSound (
        *processor, 0,
        makeSound (4800,
                   [] (int i) {
                       return i == 40 ? NAN : i == 41 ? INFINITY : i == 42 ? 1.0e6f : 0.5f * (float) std::sin (i * 0.1);
                   }));
    const auto out = hit (0, 4800);
    for (int i = 0; i < 4800; ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i)) && std::abs (out.getSample (0, i)) < 2.0f) << i;
    EXPECT_TRUE (processor->chain.trackFilters[0].isFinite());
    EXPECT_GT (out.getMagnitude (0, 1000, 1000), 0.1f); // the track plays on
}

TEST_F (TrackMix, ABrokenFilterSilencesItsTrackForOneBlock)
{
    installSound (*processor, 0, tone());
    processor->mailboxes.padHitTrack.store (0);
    rig->render (512);
    processor->chain.trackFilters[0].state[5] = NAN;
    const auto broken = rig->render (512);
    EXPECT_EQ (broken.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_TRUE (processor->chain.trackFilters[0].isFinite());
    EXPECT_TRUE (std::isnan (processor->chain.trackFilters[0].lpLock));
    const auto after = rig->render (512);
    EXPECT_GT (after.getMagnitude (0, 0, 512), 0.05f);
}

TEST_F (TrackMix, LevelIsInDecibelsWithSilenceAtMinusSixty)
{
    installSound (*processor, 0, tone());
    setParam ("level0", 0.0f);
    const auto reference = hit (0, 4800);
    struct Case
    {
        float db;
        float gain;
    };
    for (const auto& c : { Case { -6.0f, 0.50118723f }, Case { 6.0f, 1.9952623f }, Case { -59.0f, 0.0011220185f },
                           Case { -60.0f, 0.0f } })
    {
        setParam ("level0", c.db);
        const auto out = hit (0, 4800);
        EXPECT_NEAR (ratioAt (out, reference, 0, 100, 4800), c.gain, c.gain * 1.0e-4f + 1.0e-9f) << c.db;
        if (c.gain == 0.0f)
            EXPECT_EQ (out.getMagnitude (0, 4800), 0.0f);
    }
}

TEST_F (TrackMix, LevelLocksActFromTheirStepUntilTheNext)
{
    installSound (*processor, 0, makeSound (4 * 48000, [] (int i) { return 0.5f * (float) std::sin (i * 0.05); }));
    keepOnlyTracks ({ 0 });
    setSteps (0, { 0 });
    processor->pattern.plLvl[0][2].store (-60.0f); // step 2 (beat 0.5 to 0.75) is silent; the steps around it are not
    rig->transport.playing = true;
    rig->prepare (48000.0, 500);
    const auto out = rig->render (24000);
    EXPECT_GT (out.getMagnitude (0, 11000, 1000), 0.1f);
    EXPECT_LT (out.getMagnitude (0, 12000 + 2000, 2000), 1.0e-4f); // 5 ms glides down to silence
    EXPECT_GT (out.getMagnitude (0, 18000 + 2000, 1000), 0.1f);
    EXPECT_TRUE (std::isnan (processor->chain.levelGains[0].lock));
}

// A step whose level lock is the knob's own level leaves the sound exactly as it is, and the lock
// still holds from its step on; a lock a little off it glides the level away.
TEST_F (TrackMix, LevelLocksAtTheKnobLevelChangeNothing)
{
    installSound (*processor, 0, makeSound (4 * 48000, [] (int i) { return 0.5f * (float) std::sin (i * 0.05); }));
    keepOnlyTracks ({ 0 });
    setSteps (0, { 0 });
    setParam ("level0", -6.0f);
    rig->transport.playing = true;
    const auto play = [this] (float lock)
    {
        processor->pattern.plLvl[0][2].store (lock);
        rig->transport.ppq = 0.0;
        rig->prepare (48000.0, 500);
        auto out = rig->render (15000);
        EXPECT_EQ (processor->chain.levelGains[0].lock, lock); // inside step 2, its lock holds
        return out;
    };
    processor->pattern.plLvl[0][2].store (NAN);
    rig->transport.ppq = 0.0;
    rig->prepare (48000.0, 500);
    const auto free = rig->render (15000);
    const auto same = play (-6.0f);
    const auto off = play (-6.5f);
    for (int i = 0; i < 15000; ++i)
        ASSERT_EQ (same.getSample (0, i), free.getSample (0, i)) << i;
    EXPECT_NEAR (ratioAt (off, free, 0, 14000, 15000), std::pow (10.0f, -0.5f / 20.0f), 1.0e-3f);
}

TEST_F (TrackMix, PanTurnsDownTheOtherSide)
{
    installSound (*processor, 0, tone());
    const auto reference = hit (0, 4800);
    struct Case
    {
        float pan;
        float left, right;
    };
    for (const auto& c : { Case { 1.0f, 0.0f, 1.0f }, Case { 0.5f, 0.70710677f, 1.0f }, Case { -1.0f, 1.0f, 0.0f },
                           Case { -0.5f, 1.0f, 0.70710677f } })
    {
        setParam ("trkPan0", c.pan);
        const auto out = hit (0, 4800);
        EXPECT_NEAR (ratioAt (out, reference, 0, 100, 4800), c.left, 1.0e-5f) << c.pan;
        EXPECT_NEAR (ratioAt (out, reference, 1, 100, 4800), c.right, 1.0e-5f) << c.pan;
    }
}

TEST_F (TrackMix, WidthZeroLeavesOnlyTheMid)
{
    auto stereo = makeSound (
        4800, [] (int i) { return 0.5f * (float) std::sin (i * 0.1); }, 2);
    for (int i = 0; i < 4800; ++i)
        stereo->audio.setSample (1, i, 0.2f * (float) std::cos (i * 0.03));
    installSound (*processor, 0, stereo);
    const auto wide = hit (0, 2048);
    processor->effects.driveFx[0].width.store (0.0f);
    const auto narrow = hit (0, 2048);
    for (int i = 0; i < 2048; ++i)
    {
        ASSERT_FLOAT_EQ (narrow.getSample (0, i), narrow.getSample (1, i)) << i;
        ASSERT_NEAR (narrow.getSample (0, i), 0.5f * (wide.getSample (0, i) + wide.getSample (1, i)), 1.0e-6f) << i;
    }
}

TEST_F (TrackMix, TheKickDucksOtherTracks)
{
    // A full-scale kick at 0 dB and a tone on track 2 with ducking amount 1: threshold -40 dB, the
    // kick 40 dB above it, 38 dB taken off. Kick left, tone right, to hear the tone alone.
    installSound (
        *processor, 0,
        makeSound (
            48000, [] (int i) { return (float) std::sin (juce::MathConstants<double>::twoPi * 100.0 * i / 48000.0); },
            2)); // stereo: full level at the centre
    installSound (*processor, 2, tone (3000.0));
    setParam ("level0", 0.0f);
    setParam ("trkPan0", -1.0f);
    setParam ("trkPan2", 1.0f);

    const auto play = [this]
    {
        rig->prepare (48000.0, 512);
        processor->mailboxes.padHitTrack.store (0);
        rig->render (512);
        processor->mailboxes.padHitTrack.store (2);
        return rig->render (9600);
    };
    const auto free = play();
    processor->effects.driveFx[2].sidechain.store (1.0f);
    const auto ducked = play();
    const float db = 20.0f * std::log10 (ratioAt (ducked, free, 1, 4800, 9600));
    EXPECT_NEAR (db, -38.0f, 1.0f);
}

// While no track ducks, the kick's envelope still follows the kick: a track that starts to duck
// part-way through a kick is ducked from the level the kick has reached, not from silence.
TEST_F (TrackMix, TheKickEnvelopeFollowsTheKickWhileNothingDucks)
{
    installSound (
        *processor, 0,
        makeSound (
            48000, [] (int i) { return (float) std::sin (juce::MathConstants<double>::twoPi * 100.0 * i / 48000.0); },
            2));
    installSound (*processor, 2, tone (3000.0));
    setParam ("level0", 0.0f);
    setParam ("trkPan0", -1.0f);
    setParam ("trkPan2", 1.0f);

    // Ducking amount 1 from sample 512 + `ducksAfter` on; the render from 512 + 2048 on.
    const auto play = [this] (int ducksAfter)
    {
        rig->prepare (48000.0, 512);
        processor->effects.driveFx[2].sidechain.store (ducksAfter == 0 ? 1.0f : 0.0f);
        processor->mailboxes.padHitTrack.store (0);
        rig->render (512);
        processor->mailboxes.padHitTrack.store (2);
        if (ducksAfter > 0)
            rig->render (ducksAfter);
        processor->effects.driveFx[2].sidechain.store (1.0f);
        if (ducksAfter < 2048)
            rig->render (2048 - ducksAfter);
        return rig->render (4096);
    };
    const auto always = play (0);
    const auto late = play (2048);
    const auto lateByABlock = play (1536);
    processor->effects.driveFx[2].sidechain.store (0.0f);
    rig->prepare (48000.0, 512);
    processor->mailboxes.padHitTrack.store (0);
    rig->render (512);
    processor->mailboxes.padHitTrack.store (2);
    rig->render (2048);
    const auto free = rig->render (4096);
    ASSERT_LT (ratioAt (always, free, 1, 0, 4096), 0.1f); // it does duck
    for (int i = 0; i < 4096; ++i)
    {
        ASSERT_EQ (late.getSample (1, i), always.getSample (1, i)) << i;
        ASSERT_EQ (lateByABlock.getSample (1, i), always.getSample (1, i)) << i;
    }
}

TEST_F (TrackMix, LowPassLocksGlideFromTheirStep)
{
    installSound (*processor, 0, makeSound (4 * 48000, [] (int) { return 0.0f; }));
    keepOnlyTracks ({ 0 });
    setSteps (0, { 0 });
    processor->pattern.plLP[0][0].store (500.0f);
    rig->transport.playing = true;
    rig->prepare (48000.0, 16);
    auto& filter = processor->chain.trackFilters[0];

    rig->render (16); // the first update: one glide step of 4 ms per 16 samples
    const float glide = std::exp (-16.0f / (0.004f * 48000.0f));
    EXPECT_NEAR (filter.lpCutoff, 500.0f * std::pow (20000.0f / 500.0f, glide), 0.01f);
    rig->render (6000 - 32);
    EXPECT_EQ (filter.lpCutoff, 500.0f); // settled on the lock within the step
    EXPECT_EQ (filter.lpLock, 500.0f);

    rig->render (6000); // step 1 has no lock: back to the knob
    EXPECT_EQ (filter.lpCutoff, 20000.0f);
    EXPECT_TRUE (std::isnan (filter.lpLock));
}
