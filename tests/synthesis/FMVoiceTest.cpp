/*
 * Checks an FM drum voice through its one-shot render, its sample-by-sample playback and the sine
 * table beneath both. Most tests turn parameter ids into a patch, hand it to start(), then call
 * next() once per sample and look at the output or at the voice's public state. start() has to
 * come first, since it sets phases, noise, filters and length, and next() moves them on from
 * there. The strictest checks run two copies of one started voice side by side: one against a
 * plain rewrite of the formulas, one with the wide operators switched off. Angles that are huge,
 * infinite or undefined are tried on whole voices and on the table sine alone.
 */
#include "synthesis/FMVoice.h"
#include "synthesis/FMTableSine.h"
#include "synthesis/Retiming.h"

#include "support/AllocationCounter.h"
#include "support/BusyFmPatch.h"
#include "support/DrumSounds.h"
#include "support/Signals.h"
#include "platform/simd/InstructionSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using kelvotest::defaultSound;
using kelvotest::kPi;
using kelvotest::kTestRate;
using kelvotest::setValue;

// Begins with the default FM sound and overwrites only the ids given, so a test that depends on
// some other parameter has to list it too.
drum::Sound fmSound (std::initializer_list<std::pair<const char*, float>> values)
{
    auto sound = defaultSound (drum::kFm, 1);
    for (const auto& [id, value] : values)
        setValue (sound, id, value);
    return sound;
}

// Values go in as sound parameters and come out in the patch's own units: a "decay" of 400 becomes
// 0.4 s. Tests that set patch fields directly skip this conversion.
drum::FMPatch fmPatchOf (std::initializer_list<std::pair<const char*, float>> values)
{
    return drum::fmPatch (fmSound (values));
}

struct Rendered
{
    std::vector<double> left, right;
};

// Plays a started voice for `samples` samples.
Rendered play (drum::FMVoice& voice, size_t samples, double pitchOffset = 0.0)
{
    Rendered out;
    for (size_t i = 0; i < samples; ++i)
    {
        double l = 0.0, r = 0.0;
        voice.next (l, r, pitchOffset);
        out.left.push_back (l);
        out.right.push_back (r);
    }
    return out;
}

TEST (FMRender, LengthFollowsTheDecayUpToTwoAndAHalfSeconds)
{
    struct Case
    {
        drum::Sound sound;
        size_t samples;
    };
    // Length is decay x 1.2 + 0.05 s, capped at 2.5 s, and the counts are at 48000 per second
    // although 44100 is passed in. A decay of 400 gives 0.53 s = 25440 samples. 1050 retimed by 2
    // gives 2.1 x 1.2 + 0.05 = 2.57 s, which the cap cuts to 120000.
    const Case cases[] = {
        { fmSound ({ { "decay", 400.0f }, { "algo", 2.0f } }), 25440 },
        { fmSound ({ { "decay", 2000.0f } }), 117599 },
        { drum::retimed (fmSound ({ { "decay", 1050.0f } }), 2.0, 0.0), 120000 },
        { drum::retimed (fmSound ({ { "decay", 2000.0f } }), 3.0, 0.0), 120000 },
        // The second carrier of routing 1 rings as long as operator 3 when it is heard at all.
        { fmSound ({ { "decay", 400.0f }, { "algo", 1.0f }, { "op3Dec", 1000.0f }, { "c2Lvl", 0.5f } }), 60000 },
        { fmSound ({ { "decay", 400.0f }, { "algo", 1.0f }, { "op3Dec", 1000.0f }, { "c2Lvl", 0.0f } }), 25440 },
        { fmSound ({ { "decay", 400.0f }, { "algo", 2.0f }, { "op3Dec", 1000.0f }, { "c2Lvl", 0.5f } }), 25440 },
    };
    for (const auto& c : cases)
    {
        // The right channel starts with leftovers so that the empty check below proves the render
        // clears it for a mono sound.
        std::vector<double> left, right { 1.0, 2.0 };
        drum::renderFMRaw (c.sound, 44100.0, left, right);
        // The 60000 case, 1.0 x 1.2 + 0.05 = 1.25 s, may land one sample off through rounding; the
        // other counts must match exactly.
        EXPECT_NEAR (static_cast<double> (left.size()), static_cast<double> (c.samples),
                     c.samples == 60000 ? 1.0 : 0.0);
        EXPECT_TRUE (right.empty());
    }
}

TEST (FMRender, CoreWidthDecidesWhetherTheRightChannelExists)
{
    std::vector<double> left, right { 0.5 };
    drum::renderFMRaw (fmSound ({ { "coreWidth", 0.0f } }), kTestRate, left, right);
    EXPECT_FALSE (left.empty());
    EXPECT_TRUE (right.empty());

    // The vectors from the mono render are used again: equal sizes show that the left channel was
    // replaced, not appended to.
    drum::renderFMRaw (fmSound ({ { "coreWidth", 0.3f } }), kTestRate, left, right);
    ASSERT_EQ (right.size(), left.size());
    EXPECT_NE (right, left);
}

// Exact equality holds because the click noise comes from the seed and not from a source that
// changes between renders.
TEST (FMRender, SameSoundRendersTheSameSamples)
{
    const auto sound = fmSound ({ { "coreWidth", 0.6f }, { "click", 0.5f }, { "feedback", 0.7f }, { "seed", 99.0f } });
    std::vector<double> l1, r1, l2, r2;
    drum::renderFMRaw (sound, kTestRate, l1, r1);
    drum::renderFMRaw (sound, kTestRate, l2, r2);
    EXPECT_EQ (l1, l2);
    EXPECT_EQ (r1, r2);
}

TEST (FMVoice, FirstSampleCarriesTheClickButNoCarrier)
{
    drum::FMVoice voice;
    // After the rate, start() takes semitones, attack in seconds, decay scale, velocity and
    // brightness. The values 0, 0, 1, 1, 0 used here and in many tests below are the neutral
    // setting: no transposition, no attack, and decay and modulation depth unscaled.
    voice.start (fmPatchOf ({ { "click", 0.0f }, { "op2Index", 10.0f } }), kTestRate, 0, 0, 1, 1, 0,
                 simd::activeInstructionSet());
    // At time 0 the 0.3 ms fade-in of the carrier is exactly 0, so without a click the first
    // sample is exactly 0. One sample later the fade stands at about 0.07 and the carrier comes
    // through.
    const auto quiet = play (voice, 2);
    EXPECT_EQ (quiet.left[0], 0.0);
    EXPECT_NE (quiet.left[1], 0.0);

    voice.start (fmPatchOf ({ { "click", 1.0f } }), kTestRate, 0, 0, 1, 1, 0, simd::activeInstructionSet());
    EXPECT_NE (play (voice, 1).left[0], 0.0);

    // With an attack both the carrier and the click start from nothing.
    voice.start (fmPatchOf ({ { "click", 1.0f } }), kTestRate, 0, 0.01, 1, 1, 0, simd::activeInstructionSet());
    EXPECT_EQ (play (voice, 1).left[0], 0.0);
}

TEST (FMVoice, MonoVoiceWritesOneValueToBothChannels)
{
    drum::FMVoice voice;
    voice.start (fmPatchOf ({ { "click", 0.5f }, { "coreWidth", 0.0f } }), kTestRate, 0, 0, 1, 1, 0,
                 simd::activeInstructionSet());
    const auto out = play (voice, 4000);
    EXPECT_EQ (out.left, out.right);
    EXPECT_FALSE (voice.stereo);
}

TEST (FMVoice, WideVoiceStartsItsRightOperatorsApart)
{
    struct Case
    {
        float width;
        double turns[4];
        double noiseMix, noiseSide;
    };
    // The right core's start phases are the full-width turns 0, 0.3, 0.55 and 0.8 times the width,
    // so 0.5 gives 0.15 for operator 2. The noise mix is 1 - width, and the side share keeps the
    // sum of squares at 1: 0.5 squared + 0.75 = 1.
    const Case cases[] = { { 1.0f, { 0.0, 0.3, 0.55, 0.8 }, 0.0, 1.0 },
                           { 0.5f, { 0.0, 0.15, 0.275, 0.4 }, 0.5, std::sqrt (0.75) } };
    for (const auto& c : cases)
    {
        drum::FMVoice voice;
        voice.start (fmPatchOf ({ { "coreWidth", c.width } }), kTestRate, 0, 0, 1, 1, 0, simd::activeInstructionSet());
        EXPECT_TRUE (voice.stereo);
        for (int op = 0; op < 4; ++op)
        {
            EXPECT_EQ (voice.phase[0][op], 0.0);
            EXPECT_NEAR (voice.phase[1][op], c.turns[op] * 2.0 * kPi, 1e-12) << op;
        }
        EXPECT_DOUBLE_EQ (voice.noiseMix, c.noiseMix);
        EXPECT_DOUBLE_EQ (voice.noiseSide, c.noiseSide);

        const auto out = play (voice, 2000);
        EXPECT_NE (out.left, out.right);
    }
}

TEST (FMVoice, WidthLeavesTheLeftChannelAloneExceptForTwoCarriers)
{
    // Core 0 and the left click do not depend on the width; only routing 1 spreads its carriers.
    for (int routing = 0; routing < 4; ++routing)
    {
        const auto patchWith = [routing] (float width)
        {
            return fmPatchOf ({ { "algo", static_cast<float> (routing) },
                                { "coreWidth", width },
                                { "click", 0.6f },
                                { "feedback", 0.8f },
                                { "op3Index", 3.0f },
                                { "op4Index", 2.0f },
                                { "drop", 12.0f } });
        };
        drum::FMVoice mono, wide;
        // Both voices share every argument and differ only in width, so exact equality on the left
        // proves that running a second core does not disturb the first.
        mono.start (patchWith (0.0f), kTestRate, 0, 0, 1, 1, 0.5, simd::activeInstructionSet());
        wide.start (patchWith (0.7f), kTestRate, 0, 0, 1, 1, 0.5, simd::activeInstructionSet());
        const auto monoOut = play (mono, 6000, 0.3);
        const auto wideOut = play (wide, 6000, 0.3);
        if (routing == 1)
            EXPECT_NE (wideOut.left, monoOut.left);
        else
            EXPECT_EQ (wideOut.left, monoOut.left) << "routing " << routing;
        EXPECT_NE (wideOut.right, wideOut.left);
    }
}

TEST (FMVoice, SeedPicksTheClickNoise)
{
    struct Case
    {
        float seed;
        uint32_t left, right;
    };
    // The seed is rounded to a whole number first: 0.4 and -0.4 act as 0, and 0.5 acts as 1. Seed
    // 0 still needs a non-zero state, because the shift-and-xor generator would stay at 0 forever.
    // The states for -1 are those for 1 subtracted from 2^32.
    const Case cases[] = { { 0.0f, 5151u, 5151u },
                           { 0.4f, 5151u, 5151u },
                           { -0.4f, 5151u, 5151u },
                           { 1.0f, 0x9259AFC3u, 0x92580D19u },
                           { 0.5f, 0x9259AFC3u, 0x92580D19u },
                           { -1.0f, 0x6DA6503Du, 0x6DA7F2E7u },
                           { 2.5f, 0xD6C8BB61u, 0xD6C919BBu } };
    for (const auto& c : cases)
    {
        drum::FMPatch patch;
        patch.seed = c.seed;
        drum::FMVoice voice;
        voice.start (patch, kTestRate, 0, 0, 1, 1, 0, simd::activeInstructionSet());
        EXPECT_EQ (voice.noiseState[0], c.left) << c.seed;
        EXPECT_EQ (voice.noiseState[1], c.right) << c.seed;
    }

    // Different seeds give different clicks.
    drum::FMVoice a, b;
    a.start (fmPatchOf ({ { "click", 1.0f }, { "seed", 1.0f } }), kTestRate, 0, 0, 1, 1, 0,
             simd::activeInstructionSet());
    b.start (fmPatchOf ({ { "click", 1.0f }, { "seed", 2.0f } }), kTestRate, 0, 0, 1, 1, 0,
             simd::activeInstructionSet());
    EXPECT_NE (play (a, 100).left, play (b, 100).left);
}

TEST (FMVoice, VelocityAndBrightnessScaleTheModulationDepth)
{
    struct Case
    {
        double velocity, brightness, factor;
    };
    // The factor is (0.8 + 0.2 x velocity) x 2^(3 x b x |b|), where b is the brightness, with
    // velocity held to 0..1 and brightness to -1..1. For 0.5 and 0.5 that is 0.9 x 2^0.75, about
    // 1.51. Velocity 3 counts as 1 and brightness -9 as -1.
    const Case cases[] = { { 1, 1, 8 },    { 1, -1, 0.125 }, { 0, 0, 0.8 },
                           { -1, 0, 0.8 }, { 1, 0, 1 },      { 3, 0, 1 },
                           { 1, 5, 8 },    { 1, -9, 0.125 }, { 0.5, 0.5, 0.9 * std::exp2 (0.75) } };
    drum::FMPatch patch;
    patch.opIndex[1] = 4.0;
    patch.opIndex[2] = 2.0;
    patch.opIndex[3] = 1.0;
    for (const auto& c : cases)
    {
        drum::FMVoice voice;
        voice.start (patch, kTestRate, 0, 0, 1, c.velocity, c.brightness, simd::activeInstructionSet());
        // Operator 1 is the carrier and modulates nothing, so its index must be 0 after start().
        EXPECT_EQ (voice.patch.opIndex[0], 0.0);
        for (int op = 1; op < 4; ++op)
            EXPECT_DOUBLE_EQ (voice.patch.opIndex[op], patch.opIndex[op] * c.factor)
                << c.velocity << " " << c.brightness;
    }
}

TEST (FMVoice, DecayScaleOnlyEverShortens)
{
    drum::FMPatch patch;
    patch.decay = 0.8;
    patch.opDecay[1] = 0.1;
    patch.opDecay[2] = 0.2;
    patch.opDecay[3] = 0.3;

    drum::FMVoice voice;
    // A scale of 0.5 halves the main decay and the operator decays, and the length follows: 0.4 x
    // 1.2 + 0.05 = 0.53 s.
    voice.start (patch, kTestRate, 0, 0, 0.5, 1, 0, simd::activeInstructionSet());
    EXPECT_DOUBLE_EQ (voice.patch.decay, 0.4);
    EXPECT_DOUBLE_EQ (voice.patch.opDecay[2], 0.1);
    EXPECT_DOUBLE_EQ (voice.length, 0.4 * 1.2 + 0.05);

    // A scale above 1 is held at 1. Starting the same voice again also shows that scaling works
    // from the patch passed in: the halved decay of the previous start does not linger.
    voice.start (patch, kTestRate, 0, 0, 2.0, 1, 0, simd::activeInstructionSet());
    EXPECT_DOUBLE_EQ (voice.patch.decay, 0.8);
    EXPECT_DOUBLE_EQ (voice.patch.opDecay[3], 0.3);
    EXPECT_DOUBLE_EQ (voice.length, 0.8 * 1.2 + 0.05);

    // The attack comes on top; a negative attack counts as none.
    voice.start (patch, kTestRate, 0, 0.25, 1, 1, 0, simd::activeInstructionSet());
    EXPECT_DOUBLE_EQ (voice.length, 0.25 + 0.8 * 1.2 + 0.05);
    voice.start (patch, kTestRate, 0, -1.0, 1, 1, 0, simd::activeInstructionSet());
    EXPECT_DOUBLE_EQ (voice.attack, 0.0);
}

// Counts upward zero crossings of the left channel between two times.
int risingCrossings (const Rendered& out, double from, double to)
{
    int count = 0;
    for (auto i = static_cast<size_t> (from * kTestRate); i < static_cast<size_t> (to * kTestRate); ++i)
        if (out.left[i - 1] < 0.0 && out.left[i] >= 0.0)
            ++count;
    return count;
}

TEST (FMVoice, PlainSineSoundsAtTheTransposedPitch)
{
    struct Case
    {
        double semitones, pitchOffset, hz;
    };
    // Start semitones and the running pitch offset simply add up, so 12 and -12 cancel and leave
    // 500 Hz.
    const Case cases[] = {
        { 0, 0, 500 }, { 12, 0, 1000 }, { 12, -12, 500 }, { 0, 7, 500 * std::exp2 (7.0 / 12.0) }, { -24, 0, 125 }
    };
    for (const auto& c : cases)
    {
        // Routing 0 with every index at 0 is a plain sine at the carrier frequency.
        const auto patch = fmPatchOf (
            { { "algo", 0.0f }, { "pitch", 500.0f }, { "op2Index", 0.0f }, { "decay", 2000.0f } });
        drum::FMVoice voice;
        voice.start (patch, kTestRate, c.semitones, 0, 1, 1, 0, simd::activeInstructionSet());
        const auto out = play (voice, static_cast<size_t> (0.5 * kTestRate), c.pitchOffset);
        // The 0.3 s window should hold frequency x 0.3 crossings, 150 at 500 Hz. The slack of 1.5
        // covers cycles cut off at the window's two ends.
        EXPECT_NEAR (risingCrossings (out, 0.1, 0.4), c.hz * 0.3, 1.5) << c.semitones << " " << c.pitchOffset;
    }
}

TEST (FMVoice, OperatorFrequenciesStopAtTheOversampledLimit)
{
    // 2000 Hz two octaves up is 8000 Hz; operator 2 at 16 times that would be 128 kHz, above the
    // 86.4 kHz limit of the 192 kHz inner rate. Four sub-steps at the limit advance its phase by
    // 4 x 0.45 turns, which wraps once.
    const auto patch = fmPatchOf ({ { "pitch", 2000.0f }, { "op2Ratio", 16.0f }, { "drop", 0.0f } });
    drum::FMVoice voice;
    voice.start (patch, kTestRate, 24, 0, 1, 1, 0, simd::activeInstructionSet());
    // One output sample is four sub-steps, so the phases below are those after four advances from
    // 0.
    play (voice, 1);
    // In turns, operator 2 goes 0.45, 0.9, 1.35 wrapped to 0.35, then 0.8. The carrier stays under
    // its limit and reaches 4 x 8000 / 192000, one sixth of a turn, without wrapping.
    EXPECT_NEAR (voice.phase[0][1], 4.0 * 0.45 * 2.0 * kPi - 2.0 * kPi, 1e-9);
    EXPECT_NEAR (voice.phase[0][0], 4.0 * 8000.0 * 2.0 * kPi / (4.0 * kTestRate), 1e-9);
}

TEST (FMVoice, StaysFiniteAtExtremePitches)
{
    struct Case
    {
        float pitch;
        double semitones, pitchOffset;
    };
    // 2000 Hz raised by 96 semitones is eight octaves up, 512 kHz, far over the frequency limit.
    // An offset of 1e6 overflows the power of two to infinity, and -1e6 takes it down to 0.
    const Case cases[] = { { 2000.0f, 48, 48 }, { 30.0f, -96, -96 },   { 2000.0f, 0, 1e6 },
                           { 30.0f, 0, -1e6 },  { 2000.0f, 1e300, 0 }, { 1000.0f, 0, std::nan ("") } };
    for (int routing = 0; routing < 4; ++routing)
    {
        for (const auto& c : cases)
        {
            const auto patch = fmPatchOf ({ { "pitch", c.pitch },
                                            { "algo", static_cast<float> (routing) },
                                            { "drop", 48.0f },
                                            { "op2Index", 25.0f },
                                            { "op3Index", 25.0f },
                                            { "op4Index", 25.0f },
                                            { "feedback", 1.0f },
                                            { "indexSus", 1.0f },
                                            { "click", 1.0f },
                                            { "drive", 1.0f },
                                            { "coreWidth", 1.0f },
                                            { "decay", 500.0f } });
            drum::FMVoice voice;
            voice.start (patch, kTestRate, c.semitones, 0, 1, 1, 1, simd::activeInstructionSet());
            bool finite = true;
            double peak = 0.0;
            while (voice.time < voice.length)
            {
                double l = 0.0, r = 0.0;
                voice.next (l, r, c.pitchOffset);
                // The flag is needed beside the peak: a comparison with NaN is false, so std::max
                // can pass over an undefined sample and leave the peak looking normal.
                finite = finite && std::isfinite (l) && std::isfinite (r);
                peak = std::max ({ peak, std::abs (l), std::abs (r) });
            }
            EXPECT_TRUE (finite) << "routing " << routing << " pitch " << c.pitch << " semitones " << c.semitones;
            EXPECT_LT (peak, 4.0) << "routing " << routing;
        }
    }
}

TEST (FMVoice, ExtremeAnglesStayDefinedAndFinite)
{
    // Patches set in code can push operator angles far beyond any sound: a huge negative pitch runs the
    // phases away (they are only ever wrapped from above), huge or undefined indices and feedback throw
    // the modulated angles anywhere. The table sine must still give a defined value for each.
    const double huge = 1e300, inf = std::numeric_limits<double>::infinity(), nan = std::nan ("");
    struct Case
    {
        const char* what;
        double pitch, index, feedback;
    };
    const Case cases[] = { { "huge negative pitch", -huge, 3.0, 0.5 }, { "negative infinite pitch", -inf, 3.0, 0.5 },
                           { "huge index", 200.0, huge, 0.5 },         { "huge negative index", 200.0, -huge, 0.5 },
                           { "undefined index", 200.0, nan, 0.5 },     { "huge feedback", 200.0, 3.0, huge },
                           { "negative feedback", 200.0, 3.0, -huge } };
    for (int routing = 0; routing < 4; ++routing)
    {
        for (const double width : { 0.0, 1.0 })
        {
            for (const auto& c : cases)
            {
                auto patch = fmPatchOf (
                    { { "algo", static_cast<float> (routing) }, { "click", 0.5f }, { "decay", 100.0f } });
                // These fields are written after the conversion, so the extreme values reach
                // start() just as they are.
                patch.pitch = c.pitch;
                patch.coreWidth = width;
                patch.feedback = c.feedback;
                for (int op = 1; op < 4; ++op)
                    patch.opIndex[op] = c.index;
                drum::FMVoice voice;
                voice.start (patch, kTestRate, 0, 0, 1, 1, 0, simd::activeInstructionSet());
                bool finite = true;
                double peak = 0.0;
                for (int i = 0; i < 2000; ++i)
                {
                    double l = 0.0, r = 0.0;
                    voice.next (l, r, 0.0);
                    finite = finite && std::isfinite (l) && std::isfinite (r);
                    peak = std::max ({ peak, std::abs (l), std::abs (r) });
                }
                EXPECT_TRUE (finite) << c.what << ", routing " << routing << ", width " << width;
                EXPECT_LT (peak, 4.0) << c.what << ", routing " << routing << ", width " << width;
            }
        }
    }
}

// One filter stage of one core as the voice designed it, stepped by Biquad::process with the state
// variables kept in the voice's record.
double stepStage (const drum::FMVoice::FilterLanes& f, drum::FMVoice::FilterState& state, int core, double x)
{
    drum::Biquad b;
    b.b0 = f.b0[core];
    b.b1 = f.b1[core];
    b.b2 = f.b2[core];
    b.a1 = f.a1[core];
    b.a2 = f.a2[core];
    b.z1 = state.z1[core];
    b.z2 = state.z2[core];
    const double y = b.process (x);
    state.z1[core] = b.z1;
    state.z2[core] = b.z2;
    return y;
}

// The voice's next() written out plainly, formula by formula with the library's functions, on a copy
// of a started voice: what the voice's carried-over decays, walked envelopes and cached frequencies
// must stay within rounding of.
void referenceNext (drum::FMVoice& v, double& left, double& right, double pitchOffset)
{
    using drum::fmdetail::fastSin;
    const auto& p = v.patch;
    const double t = v.time, A = v.attack;
    // Rises from 0 at t = 0 to 1 at t = T, slowly at first, because the divisor is e^3 - 1:
    // halfway it is only about 0.18. With T at 0 or below it is 1 from the start, which is how a
    // note without attack begins at full level.
    const auto curve = [t] (double T)
    { return (T > 0.0 && t < T) ? (std::exp (3.0 * t / T) - 1.0) / 19.085536923187668 : 1.0; };
    // The modulation depth takes 1.6 times as long as the level to open up: an attack of 0.01 s
    // gives 0.016 s.
    const double ga = curve (A), gi = curve (1.6 * A);
    // Stays at 0 during the attack, so the index and level decays start only when it ends. The
    // pitch sweep and the click decay use t itself and run from the first sample.
    const double ta = std::max (0.0, t - A);
    double index[4] = {};
    // Each index falls towards its sustain share and not to 0: depth 6 with sustain 0.2 ends near
    // 1.2. The floor of 1e-5 s keeps a zero decay from dividing by 0.
    for (int k = 1; k < 4; ++k)
        index[k] = (std::exp (-ta / std::max (1e-5, p.opDecay[k])) * (1.0 - p.indexSus) + p.indexSus) * p.opIndex[k] *
                   gi;
    const double P = std::exp (-t / std::max (1e-5, p.sweep));
    const double f0 = p.pitch * std::exp2 ((pitchOffset + v.semitones) / 12.0);
    // The sweep is in octaves at this point, so a drop of 1 starts the carrier at twice f0.
    // modDrop sets how much of it the modulators follow; at 0 they stay at f0 times their ratio.
    const double fc = f0 * std::exp2 (p.drop * P), fm = f0 * std::exp2 (p.drop * p.modDrop * P);
    // Shape moves the exponent from 0.6 at 0 to 2.5 at 1. E is chosen so that at ta = decay the
    // exponent is 6.91 for any shape: the level is then e^-6.91, about 0.001 or -60 dB. Changing
    // one of the two lines without the other would shift the audible decay.
    const double power = 0.6 * std::pow (4.166666666666667, p.shape), E = std::pow (6.91, 1.0 / power);
    const double env = std::exp (-std::pow (ta / std::max (1e-5, p.decay / E), power));
    // Only routing 1 has a second carrier, operator 3, which fades on its own decay with the same
    // curve.
    const double env2 = p.algo == 1
                            ? std::exp (-std::pow (ta / std::max (1e-5, std::max (0.001, p.opDecay[2]) / E), power))
                            : 0.0;
    const double R = 4.0 * v.sampleRate, twoPi = 2.0 * kPi;
    const double detune[4] = { 0.0025, -0.006, 0.008, -0.01 };

    double o[2] = {};
    for (int sub = 0; sub < 4; ++sub)
    {
        for (int core = 0; core < (v.stereo ? 2 : 1); ++core)
        {
            double* ph = v.phase[core];
            // Operator 4 modulates itself with the mean of its last two outputs, times the
            // feedback amount. The older value must be shifted along before the new one is stored,
            // or both would hold the same sample.
            const double y4 = fastSin (ph[3] + (v.fb1[core] + v.fb2[core]) * p.feedback * 0.5);
            v.fb2[core] = v.fb1[core];
            v.fb1[core] = y4;
            double c = 0.0;
            // Routing 0 is one chain, 4 into 3 into 2 into 1. Routing 1 is two pairs, 2 into 1 and
            // 4 into 3. In routing 2 all three modulators act on 1 side by side, and in routing 3
            // operator 2 and the chain 4 into 3 do.
            if (p.algo == 0)
                c = fastSin (ph[0] + index[1] * fastSin (ph[1] + index[2] * fastSin (ph[2] + index[3] * y4))) * env;
            else if (p.algo == 1)
                c = fastSin (ph[0] + index[1] * fastSin (ph[1])) * env * v.carrierGain[core] +
                    fastSin (ph[2] + index[3] * y4) * env2 * v.carrier2Gain[core];
            else if (p.algo == 2)
                c = fastSin (ph[0] + index[1] * fastSin (ph[1]) + index[2] * fastSin (ph[2]) + index[3] * y4) * env;
            else
                c = fastSin (ph[0] + index[1] * fastSin (ph[1]) + index[2] * fastSin (ph[2] + index[3] * y4)) * env;
            for (int op = 0; op < 4; ++op)
            {
                // Only the right core is detuned, in proportion to the width: operator 2 at full
                // width runs at 1 - 0.006 = 0.994 of its frequency. The left core therefore stays
                // independent of the width.
                const double d = core == 0 ? 1.0 : 1.0 + detune[op] * p.coreWidth;
                const double hz = std::min (op == 0 ? fc * d : p.opRatio[op] * fm * d, 0.45 * R);
                ph[op] += hz * twoPi / R;
                // Wraps only above a full turn. Phases start at or above 0 and rise, so this is
                // enough for positive frequencies; negative ones run downwards unwrapped and rely
                // on the sine taking any angle.
                if (ph[op] > twoPi)
                    ph[op] = std::fmod (ph[op], twoPi);
            }
            // The four stages share one set of coefficients but keep separate states. They must
            // run on every sub-step although only the last sub-step's result is kept, since they
            // remove what would fold back when four values become one.
            for (int stage = 0; stage < 4; ++stage)
                c = stepStage (v.antiAliasLanes, v.antiAliasState[stage], core, c);
            o[core] = c;
        }
    }
    // The fade-in reaches 1 after 0.3 ms, at 48 kHz with the 16th sample. It applies to the
    // carrier only, so a click without attack is heard from the very first sample.
    const double g = std::min (1.0, t / 0.0003) * ga;
    const auto noise = [] (uint32_t& x)
    {
        // The three shifts must stay in this order to give the same sequence as the voice. Scaling
        // by 2^-31 and subtracting 1 maps the 32-bit state to the range from -1 to just below 1.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<double> (x) * std::ldexp (1.0, -31) - 1.0;
    };
    const double nL = noise (v.noiseState[0]);
    const double k = std::exp (-t / std::max (1e-5, p.clickDecay)) * 2.0 * p.click * ga;
    // Stage 0 is the click band, then the two tone and the two DC block stages.
    const auto finish = [&v] (int ch, double x)
    {
        // Saturation comes before the tone filters, so they also shape the harmonics it adds, and
        // the DC block stages remove any offset last.
        double y = std::tanh (x * v.driveGain) * v.driveNorm;
        for (int stage = 1; stage < 5; ++stage)
            y = stepStage (v.outputLanes[stage], v.outputState[stage], ch, y);
        return y;
    };
    left = finish (0, k * stepStage (v.outputLanes[0], v.outputState[0], 0, nL) + o[0] * g);
    right = left;
    if (v.stereo)
    {
        // The right click reuses the left noise value already drawn and adds its own. The second
        // generator moves only in stereo, and drawing the left one again here would put it a step
        // ahead of the voice.
        const double n = nL * v.noiseMix + noise (v.noiseState[1]) * v.noiseSide;
        right = finish (1, k * stepStage (v.outputLanes[0], v.outputState[0], 1, n) + o[1] * g);
    }
    // Time moves on last, so the first call works with t = 0.
    v.time += 1.0 / v.sampleRate;
}

TEST (FMVoice, StaysWithinRoundingOfItsFormulas)
{
    struct Case
    {
        int algo;
        float width, feedback, sus;
        double attack, semitones, rate;
    };
    const Case cases[] = { { 0, 0.0f, 0.3f, 0.0f, 0.0, 0.0, 48000.0 },
                           { 1, 0.8f, 0.6f, 0.2f, 0.004, 3.0, 44100.0 },
                           { 2, 0.6f, 0.4f, 0.0f, 0.0, -5.0, 48000.0 },
                           { 3, 1.0f, 0.8f, 0.1f, 0.01, 7.0, 96000.0 },
                           { 2, 0.0f, 0.0f, 0.5f, 0.002, 12.0, 48000.0 } };
    for (const auto& c : cases)
    {
        const auto patch = fmPatchOf ({ { "algo", static_cast<float> (c.algo) },
                                        { "coreWidth", c.width },
                                        { "feedback", c.feedback },
                                        { "indexSus", c.sus },
                                        { "drop", 30.0f },
                                        { "op2Index", 6.0f },
                                        { "op3Index", 4.0f },
                                        { "op4Index", 3.0f },
                                        { "decay", 900.0f },
                                        { "shape", 0.7f },
                                        { "click", 0.5f },
                                        { "drive", 0.5f },
                                        { "seed", 9.0f } });
        drum::FMVoice voice;
        voice.start (patch, c.rate, c.semitones, c.attack, 1, 0.9, 0.2, simd::activeInstructionSet());
        // Copied after start(), so both sides begin with the same filters, phases and noise, and
        // any difference comes from next() alone.
        auto reference = voice;
        double peak = 0.0, worst = 0.0;
        for (int i = 0; voice.time < voice.length; ++i)
        {
            // A pitch envelope that moves for a while, then holds.
            const double offset = i < 3000 ? -2.0 * i / 3000.0 : -2.0;
            double l = 0.0, r = 0.0, refL = 0.0, refR = 0.0;
            voice.next (l, r, offset);
            referenceNext (reference, refL, refR, offset);
            peak = std::max ({ peak, std::abs (refL), std::abs (refR) });
            worst = std::max ({ worst, std::abs (l - refL), std::abs (r - refR) });
        }
        EXPECT_GT (peak, 0.1) << "routing " << c.algo;
        // The allowed error scales with the loudest reference sample, and the check above makes
        // sure there is real signal to compare.
        EXPECT_LT (worst, 1e-9 * peak) << "routing " << c.algo << ", width " << c.width;
    }
}

TEST (FMVoice, RestartForgetsThePreviousNote)
{
    const auto patch = fmPatchOf ({ { "feedback", 0.6f }, { "click", 0.7f }, { "coreWidth", 0.4f }, { "algo", 3.0f } });
    drum::FMVoice fresh;
    fresh.start (patch, kTestRate, 3, 0.002, 1, 0.7, 0.2, simd::activeInstructionSet());
    const auto expected = play (fresh, 3000, 0.5);

    drum::FMVoice reused;
    // The first note differs in routing, drive, low-pass, rate and pitch, and plays for 5000
    // samples, so a leftover phase, filter state or noise value would break the exact match below.
    reused.start (fmPatchOf ({ { "algo", 1.0f }, { "drive", 1.0f }, { "lp", 1000.0f } }), 44100.0, -5, 0, 1, 1, -1,
                  simd::activeInstructionSet());
    play (reused, 5000);
    reused.start (patch, kTestRate, 3, 0.002, 1, 0.7, 0.2, simd::activeInstructionSet());
    const auto again = play (reused, 3000, 0.5);

    EXPECT_EQ (again.left, expected.left);
    EXPECT_EQ (again.right, expected.right);
}

TEST (FMVoice, WideOperatorsGiveTheNarrowOperatorsSamplesToTheBit)
{
#if KELVO_SIMD_X86
    const bool avx2 = simd::wideLanes();
#else
    const bool avx2 = false;
#endif
    if (! avx2)
        GTEST_SKIP() << "this processor has no AVX2, so only the narrow operators run";

    for (int variant = 0; variant < 8; ++variant)
    {
        // Variants 0 to 3 are the four routings in stereo and 4 to 7 the same in mono: variant 5
        // is routing 1 with width 0.
        const int routing = variant % 4;
        const float width = variant < 4 ? 0.7f : 0.0f; // stereo, then mono
        const auto patch = kelvotest::busyFmPatch (routing, width, 0.4f);
        drum::FMVoice wide;
        wide.start (patch, kTestRate, 2, 0.003, 1, 0.9, 0.3, simd::activeInstructionSet());
        ASSERT_TRUE (wide.wideOperators) << "routing " << routing << ", width " << width;
        // Both voices share one start() and differ only in the flag, so bit-exact equality
        // compares nothing but the operator code.
        auto narrow = wide;
        narrow.wideOperators = false;

        // A pitch envelope that moves for a while, so that the increments change under way.
        Rendered fromWide, fromNarrow;
        for (int i = 0; i < 8000; ++i)
        {
            const double offset = i < 2000 ? -1.5 * i / 2000.0 : -1.5;
            double l = 0.0, r = 0.0;
            wide.next (l, r, offset);
            fromWide.left.push_back (l);
            fromWide.right.push_back (r);
            narrow.next (l, r, offset);
            fromNarrow.left.push_back (l);
            fromNarrow.right.push_back (r);
        }
        double peak = 0.0;
        for (const double x : fromNarrow.right)
            peak = std::max (peak, std::abs (x));
        EXPECT_GT (peak, 0.1) << "routing " << routing << ", width " << width;
        EXPECT_EQ (fromWide.left, fromNarrow.left) << "routing " << routing << ", width " << width;
        EXPECT_EQ (fromWide.right, fromNarrow.right) << "routing " << routing << ", width " << width;
    }
}

TEST (FMVoice, StartAndNextNeverAllocate)
{
    // Built before the counter exists, because preparing a patch is allowed to allocate; only
    // start() and next() are being held to zero.
    const auto patch = fmPatchOf ({ { "coreWidth", 0.8f }, { "click", 0.5f }, { "feedback", 0.5f }, { "algo", 1.0f } });
    drum::FMVoice voice;
    double sum = 0.0;
    long allocations = 0;
    {
        kelvotest::AllocationCounter counter;
        voice.start (patch, kTestRate, 2, 0.01, 0.8, 0.9, 0.3, simd::activeInstructionSet());
        for (int i = 0; i < 120000; ++i)
        {
            double l = 0.0, r = 0.0;
            voice.next (l, r, 0.1);
            sum += l + r;
        }
        // Read inside the block so that nothing the test framework allocates for its checks is
        // counted. The 120000 samples cover 2.5 s, well beyond the attack.
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (std::isfinite (sum));

    // The counter does see allocations on this thread.
    // Its data kept where the optimiser cannot see, so Clang cannot leave the allocation out.
    static double* volatile kept = nullptr;
    kelvotest::AllocationCounter counter;
    std::vector<double> heap (16);
    kept = heap.data();
    EXPECT_GE (counter.count(), 1);
}

TEST (FMSineTable, HoldsOneCycleWithItsEndPoint)
{
    const auto& table = drum::fmdetail::sinTable();
    // 4096 steps plus an end point, so that interpolating in the last step can read the next entry
    // without wrapping. Entry 1024 is a quarter turn. The end is the rounded sine of 2 pi, a tiny
    // negative number and not 0.
    ASSERT_EQ (table.size(), 4097u);
    EXPECT_EQ (table[0], 0.0f);
    EXPECT_EQ (table[1024], 1.0f);
    EXPECT_EQ (table[3072], -1.0f);
    EXPECT_LT (table[4096], 0.0f);
    EXPECT_GT (table[4096], -1e-6f);
    EXPECT_EQ (&table, &drum::fmdetail::sinTable());
}

TEST (FMSineTable, TableSineFollowsTheSineForAnyAngle)
{
    EXPECT_EQ (drum::fmdetail::fastSin (0.0), 0.0);
    EXPECT_NEAR (drum::fmdetail::fastSin (kPi / 2), 1.0, 1e-6);
    EXPECT_NEAR (drum::fmdetail::fastSin (-kPi / 2), -1.0, 1e-6);
    for (double x = -40.0; x < 40.0; x += 0.0137)
        EXPECT_NEAR (drum::fmdetail::fastSin (x), std::sin (x), 2e-6) << x;
}

TEST (FMSineTable, HugeAnglesWrapOntoTheTableAndUndefinedOnesGiveSilence)
{
    // k = x x 4096 / 2 pi, its floor wrapped to 12 bits picks the table step, the rest interpolates; for
    // the largest angles k is a whole number and lands on a table value.
    const auto& table = drum::fmdetail::sinTable();
    const auto formula = [&table] (double x)
    {
        const double k = x * 651.8986469044033;
        const double whole = std::floor (k);
        double j = std::fmod (whole, 4096.0);
        // fmod keeps the sign, so negative angles need the extra turn: for x = -0.001, k is about
        // -0.65, its floor -1 becomes entry 4095, and the fraction is 0.35. The index is then at
        // most 4095, and i + 1 stays inside the table.
        if (j < 0.0)
            j += 4096.0;
        const auto i = static_cast<size_t> (j);
        const double a = table[i];
        return a + (static_cast<double> (table[i + 1]) - a) * (k - whole);
    };
    // The middle angles put k on both sides of 2^51 and 2^52: 3.0e12 and 3.5e12 around the first,
    // 6.9e12 and 1.0e13 around the second, beyond which a double has no fraction left. At 1.0e305
    // k is still finite, about 6.5e307.
    for (const double x : { 1.0e3, 1.0e9, 3.0e12, 3.5e12, 6.9e12, 1.0e13, 1.0e15, 1.0e17, 1.0e100, 1.0e300, 1.0e305 })
    {
        EXPECT_EQ (drum::fmdetail::fastSin (x), formula (x)) << x;
        EXPECT_EQ (drum::fmdetail::fastSin (-x), formula (-x)) << -x;
        EXPECT_LE (std::abs (drum::fmdetail::fastSin (x)), 1.0) << x;
    }
    EXPECT_EQ (drum::fmdetail::fastSin (std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ (drum::fmdetail::fastSin (-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ (drum::fmdetail::fastSin (std::nan ("")), 0.0);
}
} // namespace
