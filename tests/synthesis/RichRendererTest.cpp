/*
 * Renders default drum sounds through renderRich and measures the buffers for channel count, peak,
 * length, channel correlation and crest, then drives the Room on its own. The sounds start from
 * rich(), which silences the texture so that a test turns on just the rows it is about. Room must
 * be prepared before it is stepped, and it carries its delay lines from one call to the next, so
 * the block test feeds two rooms the same input in the same order. Sample counts are read at 48000
 * per second.
 */
#include "synthesis/RichRenderer.h"
#include "synthesis/SynthBlocks.h"

#include "support/DrumSounds.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using kelvotest::kRichKinds;
using kelvotest::setValue;

// Starts from the default sound and zeroes "floor" and "crackle", so a stereo result or a long
// tail cannot come from the texture unless the test sets those rows again.
drum::Sound rich (drum::Kind kind, int version = 3)
{
    auto sound = kelvotest::defaultSound (kind, version);
    setValue (sound, "floor", 0.0f);
    setValue (sound, "crackle", 0.0f);
    return sound;
}

TEST (RichRenderer, AValueCountOffByOneRendersNothing)
{
    for (const auto kind : kRichKinds)
    {
        // One copy gets a value too many and the other one too few. The untouched sound rendered
        // last is the control: it shows that the count alone empties the buffer.
        auto longer = rich (kind), shorter = rich (kind);
        longer.values.push_back (0.0f);
        shorter.values.pop_back();
        EXPECT_EQ (drum::renderRich (longer).getNumChannels(), 0) << kind;
        EXPECT_EQ (drum::renderRich (shorter).getNumChannels(), 0) << kind;
        EXPECT_GT (drum::renderRich (rich (kind)).getNumSamples(), 0) << kind;
    }
}

TEST (RichRenderer, CoreWidthOrAWideTextureMakesItStereo)
{
    struct Case
    {
        float coreWidth, floor, width;
        int channels;
    };
    // The columns are coreWidth, floor, width and the expected channels. The last row has full
    // width but no floor, so there is no texture to spread and the sound stays mono; with floor at
    // 0.5 the same width gives two channels.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 1 }, { 0.3f, 0.0f, 0.0f, 2 }, { 1.0f, 0.0f, 0.0f, 2 },
        { 0.0f, 0.5f, 1.0f, 2 }, { 0.0f, 0.0f, 1.0f, 1 },
    };
    for (const auto kind : kRichKinds)
    {
        for (const auto& c : cases)
        {
            auto sound = rich (kind);
            setValue (sound, "coreWidth", c.coreWidth);
            setValue (sound, "floor", c.floor);
            setValue (sound, "width", c.width);
            const auto buffer = drum::renderRich (sound);
            EXPECT_EQ (buffer.getNumChannels(), c.channels) << kind << " width " << c.coreWidth;
            // The magnitude is taken over all channels together, so in a stereo buffer the louder
            // channel sits at the peak and the other may be lower. 0.8912509 is 10^(-1/20), one
            // decibel below full scale.
            EXPECT_FLOAT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.8912509f);
            EXPECT_LE (buffer.getNumSamples(), 120000);
        }
    }
}

TEST (RichRenderer, WholeCoreWidthDecouplesTheChannelsNoise)
{
    auto sound = rich (drum::kClosedHat);
    // Room, metal and the six levels would put other material into both channels and blur the
    // correlation, so they are silenced before the noise is measured.
    for (const char* id : { "room", "metal" })
        setValue (sound, id, 0.0f);
    for (int k = 1; k <= 6; ++k)
        setValue (sound, ("m" + std::to_string (k) + "Lvl").c_str(), 0.0f);

    double correlation[2] = {};
    int i = 0;
    for (const float width : { 0.1f, 1.0f })
    {
        setValue (sound, "coreWidth", width);
        const auto buffer = drum::renderRich (sound);
        const auto l = kelvotest::channel (buffer, 0), r = kelvotest::channel (buffer, 1);
        double lr = 0.0, ll = 0.0, rr = 0.0;
        for (size_t n = 0; n < l.size(); ++n)
        {
            lr += l[n] * r[n];
            ll += l[n] * l[n];
            rr += r[n] * r[n];
        }
        // Dividing by both energies makes the result independent of level: 1 for identical
        // channels, near 0 for unrelated ones. A silent channel would give 0/0, and not-a-number
        // fails both expectations below.
        correlation[i++] = lr / std::sqrt (ll * rr);
    }
    EXPECT_GT (correlation[0], 0.8);
    EXPECT_LT (std::abs (correlation[1]), 0.3);
}

TEST (RichRenderer, RoomLinesScaleWithSizeAndFallSixtyDecibelsInTheDecay)
{
    drum::rich::Room room;
    room.prepare (0.3, 500.0, 8000.0);
    const std::array<size_t, 4> expected { 162, 226, 275, 344 };
    EXPECT_EQ (room.lengths(), expected);
    // A line loses its gain once per trip. For 162 samples, 0.5 s holds about 148.1 trips, so a
    // gain near 0.9544 raised to that power gives 0.001, which is 60 dB down.
    for (size_t j = 0; j < 4; ++j)
        EXPECT_NEAR (std::pow (room.gains()[j], 0.5 / (static_cast<double> (expected[j]) / 48000.0)), 1e-3, 1e-9) << j;

    // Both settings are far too small: the lines still hold one sample, and the 1 ms decay is
    // treated as 10 ms. That is 480 trips of one sample, so the gain is about 0.9857.
    room.prepare (0.001, 1.0, 8000.0);
    for (size_t j = 0; j < 4; ++j)
    {
        EXPECT_EQ (room.lengths()[j], 1u);
        EXPECT_NEAR (std::pow (room.gains()[j], 0.01 / (1.0 / 48000.0)), 1e-3, 1e-9) << "decay floor of 10 ms";
    }
}

TEST (RichRenderer, RoomTakenABlockAtATimeMatchesItsStepsBitForBit)
{
    // Runs of every length, crossing the wraps of lines of one sample and of hundreds, on left and right
    // and on left alone; each block form holds to the room stepped one sample at a time.
    struct Case
    {
        double size, decayMs, toneHz;
        bool stereo;
    };
    const Case cases[] = { { 0.3, 500.0, 8000.0, true },
                           { 3.0, 1500.0, 1000.0, false },
                           { 0.001, 50.0, 16000.0, true },
                           { 1.0, 200.0, 4000.0, false } };
    // At size 0.3 the shortest line holds 162 samples, so 161 and 162 stop just before and exactly
    // at its wrap, while 240 and 1000 run past it.
    const size_t runs[] = { 1, 2, 7, 161, 162, 240, 1000 };
    drum::blocks::Random noise (7, simd::activeInstructionSet());
    for (const auto& c : cases)
    {
        drum::rich::Room stepped, blocked;
        stepped.prepare (c.size, c.decayMs, c.toneHz);
        blocked.prepare (c.size, c.decayMs, c.toneHz);
        // Both rooms keep their state across the runs, so an early difference would show up in
        // later ones. Twelve passes feed noise and the last eight feed silence, which leaves the
        // tail alone to be compared.
        for (int pass = 0; pass < 20; ++pass)
            for (const size_t run : runs)
            {
                std::vector<double> input (run), left (run), right (run);
                for (size_t i = 0; i < run; ++i)
                {
                    input[i] = pass < 12 ? noise.bipolar() : 0.0;
                    // The outputs start out holding noise, so the two forms must also agree on how
                    // they combine the room with what is already there.
                    left[i] = noise.bipolar();
                    right[i] = noise.bipolar();
                }
                auto leftStepped = left, rightStepped = right;
                for (size_t i = 0; i < run; ++i)
                    stepped.process (input[i], 0.7, leftStepped[i], c.stereo ? &rightStepped[i] : nullptr);
                blocked.process (input.data(), 0.7, left.data(), c.stereo ? right.data() : nullptr, run);
                // Comparing bytes lets no rounding difference through, not even a zero of the
                // other sign.
                ASSERT_EQ (0, std::memcmp (left.data(), leftStepped.data(), sizeof (double) * run))
                    << c.size << " pass " << pass << " run " << run;
                ASSERT_EQ (0, std::memcmp (right.data(), rightStepped.data(), sizeof (double) * run))
                    << c.size << " pass " << pass << " run " << run;
            }
    }
}

TEST (RichRenderer, RoomAddsADelayedTailOnlyWhenItsAmountIsAboveZero)
{
    auto sound = rich (drum::kSnare);
    // The sources are silenced and the six decays cut short, so the dry hit ends early and the
    // extra length can be put down to the room.
    for (const char* id : { "noise", "metal", "attack", "grit", "coreWidth" })
        setValue (sound, id, 0.0f);
    for (int k = 1; k <= 6; ++k)
        setValue (sound, ("m" + std::to_string (k) + "Dec").c_str(), 5.0f);
    setValue (sound, "roomSize", 3.0f);
    setValue (sound, "roomDecay", 1500.0f);

    setValue (sound, "room", 0.0f);
    const auto dry = drum::renderRich (sound);
    setValue (sound, "room", 1.0f);
    const auto wet = drum::renderRich (sound);
    EXPECT_GT (wet.getNumSamples(), dry.getNumSamples() + 48000) << "the room rings for over a second";
}

TEST (RichRenderer, DriveZeroStillSaturates)
{
    // The drive stage is tanh(x) / tanh(1): a sound whose dry peak sits far above 1 comes out flattened,
    // so its peak-to-average ratio is lower than with a quiet dry sound.
    const auto crest = [] (float noise)
    {
        auto sound = rich (drum::kClosedHat);
        for (int k = 1; k <= 6; ++k)
            setValue (sound, ("m" + std::to_string (k) + "Lvl").c_str(), 0.0f);
        for (const char* id : { "metal", "room", "attack", "drive", "grit", "coreWidth" })
            setValue (sound, id, 0.0f);
        setValue (sound, "noise", noise);
        // A long, flat, bright noise holds its level over the measured window, so the ratio
        // reflects the saturation and not a fading envelope.
        setValue (sound, "noiseDecay", 2000.0f);
        setValue (sound, "noiseShape", 1.0f);
        setValue (sound, "lp", 20000.0f);
        const auto x = kelvotest::channel (drum::renderRich (sound), 0);
        return kelvotest::peakBetween (x, 10.0, 500.0) / kelvotest::rmsBetween (x, 10.0, 500.0);
    };
    // Near 0.01 tanh is almost a straight line and keeps the peaks, while a loud input is
    // squashed. The quiet crest must be more than 1.3 times the loud one: 2.0 against 2.7 passes,
    // 2.0 against 2.5 does not.
    EXPECT_LT (crest (1.0f) * 1.3, crest (0.01f));
}
} // namespace
