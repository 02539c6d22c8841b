/*
 * Renders voices one at a time and compares the samples with closed formulas, or with what the
 * general loop gives. The fixture sets parameters, lets the processor's own setup fill a
 * VoiceState, and hands that state to the static render function, which adds into the buffers and
 * moves the state on. Since the state carries over between calls, a test can render in pieces,
 * change a field such as hold in between, and read position and activity afterwards. Parameters
 * and envelopes have to be set before the voice is started, because rendering sees just the voice
 * and the sound.
 */
#include "support/EngineRig.h"
#include "processor/GeneralVoiceRender.h"
#include "platform/simd/InstructionSet.h"
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>

using kelvotest::makeSound;

namespace
{
// Renders single voices set up by the processor, away from the mix.
class VoiceRender : public kelvotest::EngineTest
{
protected:
    // Sets up a voice on track 0 at 48 kHz with start offset 0; step -1 means no step. A failed
    // setup is reported with EXPECT, as ASSERT cannot be used in a function that returns a value,
    // so the test carries on with the voice it gets.
    KelvoProcessor::VoiceState start (int step = -1, KelvoProcessor::Trigger trigger = {})
    {
        KelvoProcessor::VoiceState voice;
        EXPECT_TRUE (
            processor->setupVoice (voice, 0, step, *sound, 48000.0, 1.0f, trigger, 0, 0, simd::activeInstructionSet()));
        return voice;
    }

    // Renders n samples (a fresh block of zeros) and returns the left channel.
    std::vector<float> play (KelvoProcessor::VoiceState& voice, int n)
    {
        // Rendering adds to what the buffers hold, so they start at zero to leave the voice alone
        // in them.
        std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f);
        // The voice is passed by reference and advances by n samples, so a second call continues
        // where this one stopped.
        KelvoProcessor::renderVoice (voice, *sound, left.data(), right.data(), n);
        return left;
    }

    // The envelope of the track, as the callback copies it for the voices.
    void setAmpEnvelope (std::initializer_list<std::pair<float, float>> points)
    {
        auto& env = processor->effects.ampEnv[0];
        int i = 0;
        for (auto [x, y] : points)
        {
            // Both stores use the same index; the increment sits in the second one, so their order
            // matters.
            env.x[i].store (x);
            env.y[i++].store (y);
        }
        env.count.store (i);
        env.on.store (true);
        // The new version marks the points as changed, and the short render below lets the
        // callback pick them up. A voice started without that render would not see the new curve.
        env.version.fetch_add (1);
        rig->render (1);
    }

    // A constant 1 makes the output equal to the voice's gain, so fades can be read straight from
    // the samples.
    SampleBuffer::Ptr sound = makeSound (100, [] (int) { return 1.0f; });
    // The square root of one half: the gain of each channel for a mono sound panned to the centre.
    static constexpr float kCentre = 0.70710677f;
};
} // namespace

TEST_F (VoiceRender, OneShotRisesAndFallsOverThirtyTwoSamples)
{
    auto voice = start();
    // 28 samples more than the sound has, so that the voice ends within the call and its silence
    // afterwards can be checked.
    const auto out = play (voice, 128);
    EXPECT_FALSE (voice.active);
    for (int k = 0; k < 100; ++k)
    {
        // The rise is k / 32 and the fall (100 - k) / 32. Sample 16 is at half gain, samples 32 to
        // 68 are at full gain, sample 84 is at half again and sample 99 at 1/32.
        const float expected = kCentre * std::min (1.0f, k / 32.0f) * std::min (1.0f, (100 - k) / 32.0f);
        EXPECT_NEAR (out[(size_t) k], expected, 1.0e-6f) << "sample " << k;
    }
    for (int k = 100; k < 128; ++k)
        EXPECT_EQ (out[(size_t) k], 0.0f);
}

TEST_F (VoiceRender, AChokedVoiceFadesOverItsFadeLength)
{
    // Long enough that the fade at the region's end stays clear of the choke.
    sound = makeSound (4800, [] (int) { return 1.0f; });
    auto voice = start();
    // Gets past the 32-sample rise, so the choke starts from full gain.
    play (voice, 64);
    // hold counts the samples left before the fade. At 0 the fade starts with the next sample:
    // full gain at k = 0, half at k = 120, 1/240 at k = 239, then silence.
    voice.hold = 0;
    const auto out = play (voice, 300);
    EXPECT_FALSE (voice.active);
    for (int k = 0; k < 240; ++k)
        EXPECT_NEAR (out[(size_t) k], kCentre * (240 - k) / 240.0f, 1.0e-6f) << k;
    EXPECT_EQ (out[240], 0.0f);
}

TEST_F (VoiceRender, AmplitudeEnvelopeShapesTheSound)
{
    sound = makeSound (4800, [] (int) { return 1.0f; });
    auto plain = start();
    // The reference has the ordinary start and end fades in it, so the comparisons below show the
    // envelope's effect alone.
    const auto reference = play (plain, 4800);

    setAmpEnvelope ({ { 0.0f, 1.0f }, { 1.0f, 1.0f } }); // on, but flat: no change at all
    auto flat = start();
    // A flat curve is dropped at setup, which is why the output can be compared for exact
    // equality.
    EXPECT_EQ (flat.ampCurve, nullptr);
    EXPECT_EQ (play (flat, 4800), reference);

    // Falls in a line to 0 at the middle and stays there. Sample 1200 of 4800 is at a quarter,
    // halfway down the slope, so its factor is 0.5; from sample 2400 on the output is exactly
    // zero.
    setAmpEnvelope ({ { 0.0f, 1.0f }, { 0.5f, 0.0f }, { 1.0f, 0.0f } });
    auto shaped = start();
    ASSERT_NE (shaped.ampCurve, nullptr);
    const auto out = play (shaped, 4800);
    EXPECT_NEAR (out[1200], reference[1200] * 0.5f, 1.0e-5f);
    for (int k = 2400; k < 4800; ++k)
        ASSERT_EQ (out[(size_t) k], 0.0f) << k;
}

TEST_F (VoiceRender, ReversedVoicesReadTheirEnvelopeFromTheEnd)
{
    // The two halves differ in level, so the output tells which half is being read.
    sound = makeSound (4800, [] (int i) { return i < 2400 ? 1.0f : 0.5f; });
    setParam ("reverse0", 1.0f);
    // Two points at the same x make a step from 1 to 0 in the middle.
    setAmpEnvelope ({ { 0.0f, 1.0f }, { 0.5f, 1.0f }, { 0.5f, 0.0f }, { 1.0f, 0.0f } });
    auto voice = start();
    // Output sample 1000 reads buffer sample 3799, at level 0.5, while the envelope is at 1.
    // Output sample 3000 reads buffer sample 1799, at level 1, but the envelope is past its step.
    // A curve that followed the buffer position would silence the first and pass the second.
    const auto out = play (voice, 4800);
    // Backwards the half at level 0.5 comes first, and it is the half the envelope lets through.
    EXPECT_NEAR (out[1000], 0.5f * kCentre, 1.0e-6f);
    EXPECT_EQ (out[3000], 0.0f);
}

TEST_F (VoiceRender, PitchEnvelopeBendsTheRate)
{
    sound = makeSound (48000, [] (int) { return 1.0f; });
    auto& env = processor->effects.pitchEnv[0];
    // Two points at one height hold the bend constant, so the position is simply the number of
    // samples times the rate.
    env.x[0].store (0.0f);
    env.y[0].store (0.5f);
    env.x[1].store (1.0f);
    env.y[1].store (0.5f);
    env.on.store (true);
    env.version.fetch_add (1);
    rig->render (1);

    auto voice = start();
    play (voice, 1000);
    EXPECT_DOUBLE_EQ (voice.pos, 2000.0); // half of the curve's range: 12 semitones up
    // elapsed counts samples of the sound, not of the output: 1000 output samples at double rate
    // make 2000.
    EXPECT_DOUBLE_EQ (voice.elapsed, 2000.0);
}

TEST_F (VoiceRender, LoopsRepeatTheirPassesThenPlayOn)
{
    sound = makeSound (48000, [] (int i) { return (float) i; });
    setParam ("loopOn0", 1.0f);
    setParam ("loopStart0", 0.25f);
    setParam ("loopEnd0", 0.5f);
    struct Case
    {
        bool ping;
        int turns;
    };
    // A ping-pong pass turns at either end, so it makes 16 turns where the forward loop makes 8.
    // The even number leaves the voice moving forwards again, ready to play on to the end.
    for (const auto& c : { Case { false, 8 }, Case { true, 16 } })
    {
        setParam ("loopPing0", c.ping ? 1.0f : 0.0f);
        auto voice = start();
        ASSERT_TRUE (voice.loopOn);
        int turns = 0;
        double last = voice.pos;
        double lastRate = voice.rate;
        while (voice.active)
        {
            // One sample per call, so that no turn can hide inside a block.
            play (voice, 1);
            // A forward loop shows its turn as a position that jumps back, a ping-pong loop as a
            // change of rate. The call that ends the voice is not counted.
            if (voice.active && (c.ping ? voice.rate != lastRate : voice.pos < last))
                ++turns;
            last = voice.pos;
            lastRate = voice.rate;
        }
        EXPECT_EQ (turns, c.turns) << (c.ping ? "ping-pong" : "forward");
        EXPECT_GE (last, 47999.0); // then on to the end of the sound
    }
}

TEST_F (VoiceRender, LoopsCrossfadeAcrossTheirSeam)
{
    // A ramp: without a crossfade the seam jumps by the loop's length.
    sound = makeSound (48000, [] (int i) { return i / 48000.0f; });
    setParam ("loopOn0", 1.0f);
    setParam ("loopStart0", 0.25f);
    setParam ("loopEnd0", 0.5f);
    setParam ("gate0", 1.0f);
    // Returns the largest step between neighbouring output samples, which is where a seam shows on
    // a ramp.
    const auto largestStep = [this] (float crossfade)
    {
        setParam ("loopXfade0", crossfade);
        KelvoProcessor::Trigger trigger;
        // Longer than the 40,000 samples rendered, so the gate never ends the looping.
        trigger.gate = 100000;
        auto voice = start (-1, trigger);
        const auto out = play (voice, 40000);
        float largest = 0.0f;
        // Starts well after the 32-sample rise.
        for (size_t k = 100; k < out.size(); ++k)
            largest = std::max (largest, std::abs (out[k] - out[k - 1]));
        return largest;
    };
    // The loop covers a quarter of the ramp, so a bare seam jumps by 0.25 * 0.707, about 0.177. To
    // stay below 0.01 a step, the crossfade has to spread that over at least 18 samples.
    EXPECT_GT (largestStep (0.0f), 0.15f);
    EXPECT_LT (largestStep (1.0f), 0.01f);
}

TEST_F (VoiceRender, ShortestDecayEndsTheVoiceBelowTheSilenceLevel)
{
    sound = makeSound (48000, [] (int) { return 1.0f; });
    setParam ("decay0", 0.0f);
    auto voice = start();
    ASSERT_DOUBLE_EQ (voice.decayLen, 480.0);
    // exp(-k / 480) falls below 0.0003 at k = 3894, about 8.1 time constants.
    play (voice, 3894);
    EXPECT_TRUE (voice.active);
    play (voice, 1);
    EXPECT_FALSE (voice.active);
}

TEST_F (VoiceRender, StretchedSlicesKeepTheirStartThenLastLonger)
{
    sound = makeSound (48000, [] (int i) { return (float) std::sin (i * 0.05); });
    setParam ("sliceMode0", 1.0f);
    // Two slices, the second starting at a tenth of the sound, give slice 0 its end at sample
    // 4800.
    processor->effects.sliceSettings[0].count.store (2);
    processor->effects.sliceSettings[0].start[1].store (0.1f); // slice 0: 4,800 samples

    struct Case
    {
        float stretch;
        int plainSamples;
        double speedAfter;
    };
    for (const auto& c : { Case { 0.0f, 100000, 1.0 }, Case { 1.0f, 720, 0.5 } })
    {
        setParam ("slStretch0", c.stretch);
        auto voice = start (0);
        play (voice, 720);
        EXPECT_DOUBLE_EQ (voice.pos, 720.0); // the first 15 ms play as they are
        play (voice, 1000);
        // At half speed 1000 output samples move the position by 500, from 720 to 1220;
        // unstretched it reaches 1720.
        EXPECT_DOUBLE_EQ (voice.pos, 720.0 + 1000.0 * c.speedAfter);
        // The 720 and 1000 samples already rendered. The cap in the loop keeps a voice that fails
        // to end from hanging the test.
        int length = 1720;
        while (voice.active && length < 20000)
        {
            play (voice, 1);
            ++length;
        }
        // The region runs 32 samples past the slice. Unstretched that is 4832 samples; stretched
        // it is 720 + 4112 / 0.5 = 8944.
        EXPECT_NEAR (length, 720 + (4800 + 32 - 720) / c.speedAfter, 2.0) << c.stretch;
    }
}

TEST_F (VoiceRender, TapeTailSlowsToAStop)
{
    sound = makeSound (48000, [] (int) { return 1.0f; });
    auto voice = start();
    // Set on the voice itself after setup, so the tail begins with the first sample rendered.
    voice.tapeLen = 1000;
    voice.tapeCurve = 2.5f;
    const auto out = play (voice, 1100);
    EXPECT_FALSE (voice.active);
    // The rate at sample k is (1 - k / 1000)^2.5, and the position is the sum of those rates:
    // about 286 samples of the sound during 1000 of output.
    EXPECT_NEAR (
        voice.pos,
        []
        {
            double p = 0;
            for (int k = 0; k < 1000; ++k)
                p += std::pow (1.0 - k / 1000.0, 2.5);
            return p;
        }(),
        1.0e-6);
    EXPECT_NEAR (out[1000 - 48], kCentre * 47.0f / 96.0f, 1.0e-5f); // the last 96 samples fade out
    EXPECT_EQ (out[1000], 0.0f);
}

TEST_F (VoiceRender, FmVoicesSoundUntilTheirLength)
{
    // With these two flags setup makes a live FM voice instead of one that reads the buffer.
    sound->hasFM = true;
    sound->fm.valid = true;
    auto voice = start();
    ASSERT_TRUE (voice.isFM);
    // The patch gives its length in seconds. It must exceed 4800 samples, or the loudness search
    // below would read past the end of the output.
    const int length = (int) std::floor (voice.fm.length * 48000.0);
    ASSERT_GT (length, 4800);
    // Stops one sample short of the length, where the voice must still be sounding.
    const auto out = play (voice, length - 1);
    EXPECT_TRUE (voice.active);
    float loudest = 0.0f;
    for (size_t i = 0; i < 4800; ++i)
        loudest = std::max (loudest, std::abs (out[i]));
    EXPECT_GT (loudest, 0.01f);
    EXPECT_NEAR (voice.pos, voice.fm.time * 48000.0, 1.0e-9); // the play head follows its time
    play (voice, 3);                                          // its time reaches its length within these
    EXPECT_FALSE (voice.active);
}

// The FM voice renders a chunk of samples at a time, its pitch offsets worked out ahead from its own
// clock: in any block size a voice bent by a pitch curve, shaped by an amplitude curve and choked
// part-way must give the samples it gives one sample at a time, and end on the same sample.
TEST_F (VoiceRender, FmVoiceUnderCurvesRendersAlikeInAnyBlockSize)
{
    sound = makeSound (24000, [] (int) { return 1.0f; });
    sound->hasFM = true;
    sound->fm.valid = true;
    // A non-zero width makes the core stereo, so the right channel is worth comparing as well as
    // the left.
    sound->fm.coreWidth = 0.6;
    sound->fm.feedback = 0.5;
    sound->fm.opIndex[2] = 3.0;
    auto& env = processor->effects.pitchEnv[0];
    // The bend falls, holds still from 0.3 to 0.6 and rises again, which gives the chunks both
    // moving and steady pitch to work out.
    const float points[][2] = { { 0.0f, 0.8f }, { 0.3f, -0.4f }, { 0.6f, -0.4f }, { 1.0f, 0.3f } };
    for (int i = 0; i < 4; ++i)
    {
        env.x[i].store (points[i][0]);
        env.y[i].store (points[i][1]);
    }
    env.count.store (4);
    env.on.store (true);
    env.version.fetch_add (1);
    setAmpEnvelope ({ { 0.0f, 1.0f }, { 0.5f, 0.4f }, { 1.0f, 0.9f } });

    // The fade takes 240 samples from the choke, so the voice is over by sample 9240, well within
    // the total.
    constexpr int kChokeAt = 9000, kTotal = 12000;
    const auto renderInBlocks = [this] (int block, KelvoProcessor::VoiceState& voice)
    {
        std::vector<float> left ((size_t) kTotal, 0.0f), right ((size_t) kTotal, 0.0f);
        for (int done = 0; done < kTotal; done += block)
        {
            // Finds the block that holds the choke. With blocks of 64 it starts at 8960: 40
            // samples come before the choke and 24 after it. With blocks of 1 or 100 the choke
            // falls on a block's first sample, and the first call renders nothing.
            if (done <= kChokeAt && kChokeAt < done + block)
            {
                // Choked within this block: render up to the choke, then the rest fades out.
                KelvoProcessor::renderVoice (voice, *sound, left.data() + done, right.data() + done, kChokeAt - done);
                voice.hold = 0;
                const int rest = std::min (block, kTotal - done) - (kChokeAt - done);
                KelvoProcessor::renderVoice (voice, *sound, left.data() + kChokeAt, right.data() + kChokeAt, rest);
                continue;
            }
            // The last block is cut short where the size does not divide the total, as with 7 or
            // 517.
            KelvoProcessor::renderVoice (voice, *sound, left.data() + done, right.data() + done,
                                         std::min (block, kTotal - done));
        }
        return std::make_pair (left, right);
    };

    // Set up once and then copied for each run, so a difference can come only from the block size.
    const auto started = start();
    ASSERT_TRUE (started.isFM);
    ASSERT_NE (started.pitchCurve, nullptr);
    ASSERT_NE (started.ampCurve, nullptr);
    auto single = started;
    const auto expected = renderInBlocks (1, single);
    EXPECT_FALSE (single.active);
    float loudest = 0.0f;
    for (int k = 0; k < kChokeAt; ++k)
        loudest = std::max (loudest, std::abs (expected.second[(size_t) k]));
    // Two silent renders would match as well, so the reference must be heard.
    EXPECT_GT (loudest, 0.01f);
    EXPECT_EQ (expected.first[kTotal - 1], 0.0f); // the fade has ended the voice by then

    for (const int block : { 7, 64, 100, 256, 517 })
    {
        auto voice = started;
        const auto out = renderInBlocks (block, voice);
        // Exact equality, with no tolerance: chunking may not change even the rounding.
        EXPECT_EQ (out.first, expected.first) << "blocks of " << block;
        EXPECT_EQ (out.second, expected.second) << "blocks of " << block;
        EXPECT_FALSE (voice.active) << "blocks of " << block;
        EXPECT_EQ (voice.fm.time, single.fm.time) << "blocks of " << block;
        EXPECT_EQ (voice.pos, single.pos) << "blocks of " << block;
    }
}

TEST_F (VoiceRender, AVoiceStartsAtItsOffsetAndThenFromTheBlockStart)
{
    sound = makeSound (4800, [] (int) { return 1.0f; });
    KelvoProcessor::VoiceState voice;
    // Calls setup directly, because the fixture's helper always passes a start offset of 0; here
    // it is 100.
    ASSERT_TRUE (processor->setupVoice (voice, 0, -1, *sound, 48000.0, 1.0f, {}, 100, 0, simd::activeInstructionSet()));
    const auto first = play (voice, 128);
    // Sample 100 is silent too, as the rise begins there with a gain of 0; sample 101 is the first
    // at 1/32.
    for (int k = 0; k <= 100; ++k)
        EXPECT_EQ (first[(size_t) k], 0.0f) << k;
    EXPECT_GT (first[101], 0.0f);
    // The offset is used up by the first block. Left in place, it would delay the voice again in
    // the next one.
    EXPECT_EQ (voice.startOffset, 0);
    // 128 samples less the offset of 100.
    EXPECT_DOUBLE_EQ (voice.pos, 28.0);
}

TEST_F (VoiceRender, SteadyPlaybackFollowsTheSoundUntilTheGateAndTheRegionEnd)
{
    // Between the declick and the fades the voice is the sound at its gain and pan; the gate's
    // fade and the region's edge fade take over on their own samples, in one long block.
    const auto wave = [] (int i) { return (float) std::sin (i * 0.013) * 0.9f; };
    sound = makeSound (4800, wave);
    struct Case
    {
        int hold; // -1: no gate
    };
    for (const Case c : { Case { 1000 }, Case { -1 } })
    {
        auto voice = start();
        voice.hold = c.hold;
        // One call longer than the sound, so steady playback, fade and end all happen inside the
        // same block.
        const auto out = play (voice, 6000);
        EXPECT_FALSE (voice.active);
        for (int k = 0; k < 6000; ++k)
        {
            // Gain with the gate at 1000: full up to there, half at sample 1120, zero from 1240.
            // Without a gate the fall takes the last 32 samples of the region instead, starting at
            // 4768.
            float gain = std::min (1.0f, k / 32.0f);
            if (c.hold >= 0)
                gain *= k < c.hold ? 1.0f : std::max (0.0f, (240 - (k - c.hold)) / 240.0f);
            else
                gain *= k < 4800 ? std::min (1.0f, (4800 - k) / 32.0f) : 0.0f;
            const float expected = k < 4800 ? kCentre * wave (k) * gain : 0.0f;
            ASSERT_NEAR (out[(size_t) k], expected, 1.0e-6f) << "hold " << c.hold << ", sample " << k;
        }
    }
}

// Steady forward playback takes a shortcut past the general loop. Voices of every kind, rendered in
// blocks of any size, must give the bits the general loop gives them and leave the voice as it
// leaves it: positions, gate and activity.
TEST_F (VoiceRender, SteadyPlaybackShortcutMatchesTheGeneralLoopBitForBit)
{
    using Params = std::vector<std::pair<const char*, float>>;
    struct Case
    {
        const char* name;
        int channels;
        double soundRate;
        Params params;
        int gate = 0; // trigger gate in samples; 0 = none
        // Changes the voice after setup, for states that the parameters in the row do not set.
        std::function<void (KelvoProcessor::VoiceState&)> adjust = nullptr;
        bool ampEnvelope = false;
    };
    // Parameters keep their values from one case to the next, so these go in before each case's
    // own. The loop points are absent because they matter only with the loop on, and the loop
    // cases set them.
    const Params defaults { { "pitch0", 0.0f },     { "reverse0", 0.0f }, { "loopOn0", 0.0f }, { "loopPing0", 0.0f },
                            { "loopXfade0", 0.0f }, { "attack0", 0.0f },  { "decay0", 1.0f },  { "trimStart0", 0.0f },
                            { "trimEnd0", 1.0f },   { "gate0", 0.0f },    { "phase0", 0.0f } };
    // Each row changes something that can alter the path or the arithmetic: fractional positions
    // from pitch or sound rate, direction, loops, gain curves, a gate that ends mid-block, or an
    // odd start. A position of -0.75 puts the first interpolation across the start of the buffer.
    // A new kind of voice state belongs here as a new row.
    const std::vector<Case> cases {
        { "mono at its own rate", 1, 48000.0, {} },
        { "stereo at its own rate", 2, 48000.0, {} },
        { "stereo, panned and inverted",
          2,
          48000.0,
          { { "phase0", 1.0f } },
          0,
          [] (auto& v)
          {
              v.panL = 0.3f;
              v.panR = 0.9f;
              v.gain = 0.7f;
          } },
        { "pitched up", 2, 48000.0, { { "pitch0", 3.0f } } },
        { "pitched down, mono", 1, 48000.0, { { "pitch0", -5.5f } } },
        { "sound at 44.1 kHz", 2, 44100.0, {} },
        { "trimmed", 2, 48000.0, { { "trimStart0", 0.1f }, { "trimEnd0", 0.7f } } },
        { "gate ends inside a block", 1, 48000.0, { { "gate0", 1.0f } }, 3001 },
        { "gate ends inside a block, pitched", 2, 48000.0, { { "gate0", 1.0f }, { "pitch0", 7.0f } }, 1777 },
        { "reversed", 2, 48000.0, { { "reverse0", 1.0f } } },
        { "forward loop with crossfade",
          2,
          48000.0,
          { { "loopOn0", 1.0f }, { "loopStart0", 0.2f }, { "loopEnd0", 0.3f }, { "loopXfade0", 0.5f } } },
        { "ping-pong loop",
          1,
          48000.0,
          { { "loopOn0", 1.0f }, { "loopPing0", 1.0f }, { "loopStart0", 0.2f }, { "loopEnd0", 0.25f } } },
        { "attack", 2, 48000.0, { { "attack0", 0.3f } } },
        { "decay", 1, 48000.0, { { "decay0", 0.6f } } },
        { "amplitude envelope", 2, 48000.0, {}, 0, nullptr, true },
        { "long end fade without decay", 2, 48000.0, {}, 0, [] (auto& v) { v.decaySpan = 700.5; } },
        { "starts between samples", 1, 48000.0, {}, 0, [] (auto& v) { v.pos = 10.25; } },
        { "starts just before the buffer", 2, 48000.0, { { "pitch0", 1.0f } }, 0, [] (auto& v) { v.pos = -0.75; } },
        { "starts late in its block", 2, 48000.0, {}, 0, [] (auto& v) { v.startOffset = 50; } },
    };

    // Signed zeros, an infinity and steps: whatever the interpolation makes of them shows, in blocks
    // that hold negative zeros before the voice adds to them.
    const auto wave = [] (int i, int c)
    {
        if (i % 97 == 3)
            return -0.0f;
        if (i == 4321)
            return std::numeric_limits<float>::infinity();
        return (float) (std::sin (i * (0.031 + 0.007 * c)) * std::exp (-i / 6000.0)) + (i % 50 == 0 ? 0.25f : 0.0f);
    };
    for (const auto& c : cases)
    {
        // The maker's callback knows just the sample index, so the sound is made silent and each
        // channel is then filled with its own wave.
        sound = makeSound (
            9000, [] (int) { return 0.0f; }, c.channels, c.soundRate);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 9000; ++i)
                sound->audio.setSample (ch, i, wave (i, ch));
        for (const auto& [id, value] : defaults)
            setParam (id, value);
        for (const auto& [id, value] : c.params)
            setParam (id, value);
        // The other branch sets a flat curve, which setup drops, so no envelope is left over from
        // the case before.
        if (c.ampEnvelope)
            setAmpEnvelope ({ { 0.0f, 0.2f }, { 0.3f, 1.0f }, { 1.0f, 0.5f } });
        else
            setAmpEnvelope ({ { 0.0f, 1.0f }, { 1.0f, 1.0f } });
        KelvoProcessor::Trigger trigger;
        trigger.gate = c.gate;
        auto started = start (-1, trigger);
        if (c.adjust)
            c.adjust (started);

        constexpr int kTotal = 12000;
        // Single samples, an odd size, a usual block, and the whole length in one call.
        for (const int block : { 1, 13, 256, kTotal })
        {
            const auto render = [&] (bool shortcut, bool wide = false)
            {
                auto voice = started;
                // Overrides what setup chose, so the narrow and the wide reads can both be tested
                // on one machine.
                voice.wideReads = wide;
                // Adding +0.0 to -0.0 gives +0.0, so a path that adds silence where the other adds
                // nothing leaves different bits behind.
                std::vector<float> left ((size_t) kTotal, -0.0f), right ((size_t) kTotal, -0.0f);
                for (int done = 0; done < kTotal; done += block)
                {
                    const int count = std::min (block, kTotal - done);
                    if (shortcut)
                        KelvoProcessor::renderVoice (voice, *sound, left.data() + done, right.data() + done, count);
                    else
                        renderVoiceGenerally (voice, *sound, left.data() + done, right.data() + done, count);
                }
                return std::make_tuple (left, right, voice);
            };
            // The reference is rendered in the same block size, so both voices have gone through
            // the same calls when their states are compared.
            const auto [expectedLeft, expectedRight, expectedVoice] = render (false);
            float loudest = 0.0f;
            // The wave holds an infinity, which would pass the loudness check by itself, so
            // non-finite samples are left out.
            for (float x : expectedLeft)
                loudest = std::isfinite (x) ? std::max (loudest, std::abs (x)) : loudest;
            ASSERT_GT (loudest, 0.05f) << c.name;
            for (const bool wide : { false, true })
            {
                if (wide && ! simd::wideLanes())
                    continue; // the eight-wide reads run only where the processor has AVX2
                const auto [left, right, voice] = render (true, wide);
                const auto where = std::string (c.name) + ", blocks of " + std::to_string (block) +
                                   (wide ? ", wide" : "");
                // Bytes are compared because == takes -0.0 and 0.0 for equal and a NaN as
                // different from itself.
                ASSERT_EQ (0, std::memcmp (left.data(), expectedLeft.data(), left.size() * sizeof (float))) << where;
                ASSERT_EQ (0, std::memcmp (right.data(), expectedRight.data(), right.size() * sizeof (float))) << where;
                EXPECT_EQ (voice.active, expectedVoice.active) << where;
                EXPECT_EQ (voice.pos, expectedVoice.pos) << where;
                EXPECT_EQ (voice.elapsed, expectedVoice.elapsed) << where;
                EXPECT_EQ (voice.hold, expectedVoice.hold) << where;
                EXPECT_EQ (voice.fade, expectedVoice.fade) << where;
            }
        }
    }
}
