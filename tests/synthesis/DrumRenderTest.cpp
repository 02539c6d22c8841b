/*
 * Checks finished renders by their general properties: length, peak, channel count, loudness and
 * repeatability. A shared table lists the models, and soundsOf turns each into a plain and a busy
 * sound that several tests run through drum::render. An empty buffer is how a render refuses a
 * sound, so the tests look at the sizes before the samples. The loudness normaliser and its soft
 * limiter are also tested directly, on a noise burst scaled to a known level. The last tests bound
 * the allocations and feed in values far outside their rows.
 */
#include "synthesis/DrumRender.h"

#include "synthesis/Finishing.h"
#include "synthesis/SoundValues.h"
#include "synthesis/SynthBlocks.h"
#include "support/AllocationCounter.h"
#include "support/DrumSounds.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

namespace
{
using kelvotest::setValue;

constexpr float kMinusOneDbfs = 0.8912509f;
// The factor is 10^(-8/20), so the fm peak sits 8 dB under the others, at about 0.355 or -9 dBFS.
constexpr float kFmPeak = 0.8912509f * 0.39810717f;

struct KindVersion
{
    drum::Kind kind;
    int version;
};

// Kinds 0 to 4 come in versions 1 to 3, fm only in version 1. A new model has to be added here to
// be covered by the tests that walk this table.
constexpr KindVersion kEveryModel[] = {
    { 0, 1 }, { 0, 2 }, { 0, 3 }, { 1, 1 }, { 1, 2 }, { 1, 3 }, { 2, 1 }, { 2, 2 },
    { 2, 3 }, { 3, 1 }, { 3, 2 }, { 3, 3 }, { 4, 1 }, { 4, 2 }, { 4, 3 }, { 5, 1 },
};

// Every row at its default, plus a variant with stereo core, texture and a seed.
std::vector<drum::Sound> soundsOf (const KindVersion& kv)
{
    auto plain = kelvotest::defaultSound (kv.kind, kv.version);
    // The plain sound departs from its defaults in two rows: floor and crackle go to 0, except for
    // kicks of version 1 and 2, which are passed over.
    if (kv.kind != drum::kKick || kv.version >= 3)
        for (const char* id : { "floor", "crackle" })
            setValue (plain, id, 0.0f);
    auto busy = kelvotest::defaultSound (kv.kind, kv.version);
    const auto& schema = drum::specs (kv.kind, kv.version);
    // findRow gives a negative index for a row the model lacks, so each model is set only in the
    // rows it has. The seed becomes 4242, crackle 30 and the others 0.6.
    for (const char* id : { "coreWidth", "width", "floor", "crackle", "seed" })
        if (drum::findRow (schema, id) >= 0)
            setValue (busy, id, std::string (id) == "seed" ? 4242.0f : (std::string (id) == "crackle" ? 30.0f : 0.6f));
    return { plain, busy };
}

TEST (DrumRender, RejectsKindsOutsideZeroToFiveAndValueCountsOffTheSchema)
{
    auto kick = kelvotest::defaultSound (drum::kKick, 2);
    // The untouched kick has to render first, or the empty buffers below would prove nothing about
    // why a sound was refused.
    ASSERT_GT (drum::render (kick).getNumSamples(), 0);

    std::vector<drum::Sound> bad;
    for (const int kind : { 6, -1, 100 })
    {
        auto s = kick;
        s.kind = kind;
        bad.push_back (s);
    }
    // For each model, one value too many and no values at all: the count must match the schema
    // exactly, and a render does not fill gaps or ignore extras.
    for (const auto& kv : kEveryModel)
    {
        auto longer = kelvotest::defaultSound (kv.kind, kv.version);
        longer.values.push_back (0.5f);
        bad.push_back (longer);
        auto empty = longer;
        empty.values.clear();
        bad.push_back (empty);
    }
    auto kickAsVersionThree = kick; // 15 values read against the 23-row schema
    kickAsVersionThree.version = 3;
    bad.push_back (kickAsVersionThree);

    for (const auto& s : bad)
    {
        const auto buffer = drum::render (s);
        EXPECT_EQ (buffer.getNumChannels(), 0) << s.kind << " v" << s.version << " " << s.values.size();
        EXPECT_EQ (buffer.getNumSamples(), 0);
    }
}

TEST (DrumRender, EveryKindAndVersionRendersAFinishedSoundTheSameWayTwice)
{
    for (const auto& kv : kEveryModel)
    {
        for (const auto& sound : soundsOf (kv))
        {
            const auto first = drum::render (sound);
            const auto second = drum::render (sound, 44100.0); // the rate is never read
            const auto label = std::string (drum::kindKey (kv.kind)) + " v" + std::to_string (kv.version);

            ASSERT_GT (first.getNumSamples(), 0) << label;
            // 120000 samples are 2.5 s at 48 kHz, the longest a render may be.
            EXPECT_LE (first.getNumSamples(), 120000) << label;
            EXPECT_TRUE (kelvotest::allFinite (first)) << label;
            EXPECT_TRUE (kelvotest::sameSamples (first, second)) << label;

            // The peak is fixed at -1 dBFS only where loudness normalisation does not act
            // afterwards. Claps and hats from version 2 on with loudNorm at 0.5 or more are
            // therefore left out of the peak check, while a snare is held to it even with loudNorm
            // on.
            const double loudNorm = drum::SoundValues (sound)["loudNorm"];
            const float peak = first.getMagnitude (0, first.getNumSamples());
            if (kv.kind == drum::kFm)
                EXPECT_NEAR (peak, kFmPeak, 1e-6f) << label;
            else if (loudNorm < 0.5 || kv.version < 2 || kv.kind == drum::kSnare)
                EXPECT_FLOAT_EQ (peak, kMinusOneDbfs) << label;
        }
    }
}

TEST (DrumRender, ARenderDoesNotDependOnWhatItsThreadRenderedBefore)
{
    // A thread keeps its working channels between renders: a mono sound after a wide one, or a short
    // model after a long one, must not pick up what the last render left in them.
    std::vector<drum::Sound> sounds;
    for (const auto& kv : kEveryModel)
        for (const auto& sound : soundsOf (kv))
            sounds.push_back (sound);

    // Each reference is rendered in a thread of its own, which has no earlier render behind it.
    // Joining at once keeps the renders one after another.
    std::vector<juce::AudioBuffer<float>> fresh (sounds.size());
    for (size_t i = 0; i < sounds.size(); ++i)
        std::thread ([&, i] { fresh[i] = drum::render (sounds[i]); }).join();

    for (size_t i = 0; i < sounds.size(); ++i)
    {
        // With 32 sounds the offset is 17, an odd number, so a plain sound always follows a busy
        // one of another model and the other way round: the first plain kick comes after the busy
        // clap of version 3.
        const auto& before = sounds[(i + sounds.size() / 2 + 1) % sounds.size()];
        (void) drum::render (before);
        EXPECT_TRUE (kelvotest::sameSamples (drum::render (sounds[i]), fresh[i]))
            << drum::kindKey (sounds[i].kind) << " v" << sounds[i].version << " after " << drum::kindKey (before.kind)
            << " v" << before.version;
    }
}

TEST (DrumRender, WidthSettingsDecideMonoOrStereoForEveryKind)
{
    struct Case
    {
        KindVersion kv;
        const char* widthId;
        float width;
        int channels;
    };
    // A null id means that no width is set: kicks of version 1 and 2 are expected in mono as they
    // stand.
    const Case cases[] = {
        { { 0, 1 }, nullptr, 0.0f, 1 },     { { 0, 2 }, nullptr, 0.0f, 1 },     { { 0, 3 }, "width", 0.0f, 1 },
        { { 0, 3 }, "width", 0.4f, 2 },     { { 1, 1 }, "coreWidth", 0.0f, 1 }, { { 1, 1 }, "coreWidth", 0.5f, 2 },
        { { 2, 3 }, "coreWidth", 0.0f, 1 }, { { 2, 3 }, "coreWidth", 0.5f, 2 }, { { 3, 2 }, "coreWidth", 0.0f, 1 },
        { { 4, 3 }, "coreWidth", 1.0f, 2 }, { { 5, 1 }, "coreWidth", 0.0f, 1 }, { { 5, 1 }, "coreWidth", 0.6f, 2 },
    };
    for (const auto& c : cases)
    {
        auto sound = kelvotest::defaultSound (c.kv.kind, c.kv.version);
        // With floor and crackle silent, the channel count has to follow from the width row itself
        // and not from any texture being heard.
        if (c.kv.kind != drum::kKick || c.kv.version >= 3)
            for (const char* id : { "floor", "crackle" })
                setValue (sound, id, 0.0f);
        if (c.widthId != nullptr)
            setValue (sound, c.widthId, c.width);
        EXPECT_EQ (drum::render (sound).getNumChannels(), c.channels)
            << c.kv.kind << " v" << c.kv.version << " " << c.width;
    }
}

TEST (DrumRender, FmSoundsSitEightDecibelsBelowTheDrums)
{
    for (const float width : { 0.0f, 0.5f })
    {
        auto sound = kelvotest::defaultSound (drum::kFm, 1);
        setValue (sound, "coreWidth", width);
        setValue (sound, "floor", 0.4f);
        setValue (sound, "width", width);
        const auto buffer = drum::render (sound);
        ASSERT_GT (buffer.getNumSamples(), 0);
        // The magnitude is taken over all channels, so in stereo it is the louder side that
        // reaches the peak, and both widths must land on the same figure.
        EXPECT_NEAR (buffer.getMagnitude (0, buffer.getNumSamples()), kFmPeak, 1e-6f);
        EXPECT_EQ (buffer.getNumChannels(), width > 0.0f ? 2 : 1);
    }
}

TEST (DrumRender, RichClapsAndHatsLandAtTheirLoudnessAndTheSnareKeepsItsLevel)
{
    struct Case
    {
        drum::Kind kind;
        double targetDb;
    };
    for (const auto& c :
         { Case { drum::kClap, -18.0 }, Case { drum::kClosedHat, -16.0 }, Case { drum::kOpenHat, -11.0 } })
    {
        for (const float seed : { 0.0f, 17.0f, 901.0f })
        {
            auto sound = kelvotest::defaultSound (c.kind, 3);
            setValue (sound, "seed", seed);
            // The same sound is rendered with normalisation off and on, so the first loudness
            // tells which way the second had to move.
            setValue (sound, "loudNorm", 0.0f);
            const auto raw = drum::render (sound);
            setValue (sound, "loudNorm", 1.0f);
            const auto normalised = drum::render (sound);

            const double before = drum::loudnessDb (raw);
            const double after = drum::loudnessDb (normalised);
            // A sound above its target is simply turned down and lands on it. One below is raised
            // through the limiter in limited steps, so it need only gain 3.9 dB or come within
            // 0.06 dB of the target: a clap at -25 must pass -21.1, one at -20 must pass -18.06.
            if (before > c.targetDb)
                EXPECT_NEAR (after, c.targetDb, 0.01) << c.kind << " from " << before;
            else
                EXPECT_GT (after, std::min (before + 3.9, c.targetDb - 0.06)) << c.kind << " from " << before;
            EXPECT_LT (after, c.targetDb + 0.01) << c.kind;
        }
    }

    // The snare has a loudNorm row, but switching it must not change a single sample.
    auto snare = kelvotest::defaultSound (drum::kSnare, 3);
    setValue (snare, "loudNorm", 0.0f);
    const auto plain = drum::render (snare);
    setValue (snare, "loudNorm", 1.0f);
    EXPECT_TRUE (kelvotest::sameSamples (plain, drum::render (snare)));

    auto classicClap = kelvotest::defaultSound (drum::kClap, 1); // has no loudNorm row: never normalised
    const auto classic = drum::render (classicClap);
    EXPECT_FLOAT_EQ (classic.getMagnitude (0, classic.getNumSamples()), kMinusOneDbfs);
}

// A finished-looking noise burst scaled to measure `loudness` dB.
juce::AudioBuffer<float> burstAt (double loudness)
{
    juce::AudioBuffer<float> b (1, 9600);
    drum::blocks::Random noise (3u, simd::activeInstructionSet());
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (0, i, static_cast<float> (0.5 * noise.bipolar() * std::exp (-i / 2000.0)));
    // Scales by the difference between the wanted and the measured loudness: a burst measured at
    // -14 and wanted at -20 is multiplied by 10^(-6/20), about 0.5. The fixed noise seed makes
    // each call start from the same burst.
    b.applyGain (static_cast<float> (std::pow (10.0, (loudness - drum::loudnessDb (b)) / 20.0)));
    return b;
}

TEST (LoudnessNormalisation, TooLoudIsTurnedDownWithoutTheLimiter)
{
    auto buffer = burstAt (-12.0);
    const auto original = buffer;
    drum::normaliseLoudness (buffer, -18.0);
    // From -12 to -18 is one plain gain of about 0.501. Checking it sample by sample shows that no
    // peak was bent, which the loudness alone would not tell.
    const float gain = static_cast<float> (std::pow (10.0, -6.0 / 20.0));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_NEAR (buffer.getSample (0, i), original.getSample (0, i) * gain, 1e-6f) << i;
    EXPECT_NEAR (drum::loudnessDb (buffer), -18.0, 1e-3);
}

TEST (LoudnessNormalisation, WithinFiveHundredthsOfADecibelBelowNothingChanges)
{
    // -18.03 is only 0.03 dB short, so the samples must stay bit for bit as they were, without
    // even a gain close to 1.
    for (const double loudness : { -18.03, -18.0 })
    {
        auto buffer = burstAt (loudness);
        const auto original = buffer;
        drum::normaliseLoudness (buffer, -18.0);
        EXPECT_TRUE (kelvotest::sameSamples (buffer, original)) << loudness;
    }
}

TEST (LoudnessNormalisation, TooQuietIsRaisedByAtMostFourDecibelsTwiceThroughTheLimiter)
{
    struct Case
    {
        double from;
        double lo, hi; // where it lands
    };
    // Starting 2 dB short, one round is enough. At 7 dB short, 4 and then 3 dB would do, but the
    // limiter takes some of it back, hence the wider range. At 22 dB short the two rounds add
    // about 8 dB and the burst stays near -32.
    const Case cases[] = {
        { -20.0, -18.05, -17.95 }, // one round reaches the target
        { -25.0, -19.0, -17.95 },  // two rounds of at most 4 dB
        { -40.0, -33.0, -31.0 },   // gives up after 8 dB
    };
    for (const auto& c : cases)
    {
        auto buffer = burstAt (c.from);
        drum::normaliseLoudness (buffer, -18.0);
        const double after = drum::loudnessDb (buffer);
        EXPECT_GE (after, c.lo) << c.from;
        EXPECT_LE (after, c.hi) << c.from;
        EXPECT_LT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.8911f) << "the limiter holds the peaks";
    }
}

TEST (LoudnessNormalisation, SoftLimiterIsLinearBelowItsKneeAndBendsTowardsMinusOneDecibel)
{
    // Up to 0.5346 either way the value comes back exactly, so quiet parts pass through unaltered.
    for (const float x : { 0.0f, 0.1f, -0.3f, 0.5346f, -0.5346f })
        EXPECT_EQ (drum::softLimit (x), x);
    float previous = 0.5346f;
    for (float x = 0.54f; x < 8.0f; x += 0.01f)
    {
        const float y = drum::softLimit (x);
        // The curve must keep rising, but far up it is so flat that neighbouring results may
        // differ by rounding alone, hence the allowance of 1e-7.
        EXPECT_GT (y, previous - 1e-7f) << x;
        EXPECT_LT (y, 0.891f + 1e-6f) << x;
        // Negative input must mirror positive input exactly, or the limiter would push a waveform
        // to one side.
        EXPECT_EQ (drum::softLimit (-x), -y);
        previous = y;
    }
    EXPECT_NEAR (drum::softLimit (100.0f), 0.891f, 1e-4f);
}
} // namespace

namespace
{
TEST (DrumRender, AllocatesOnlyOutsideItsSampleLoops)
{
    // Buffers, room lines and the finished result are allocated once per render; a sample loop that
    // allocated would show up as tens of thousands of allocations.
    for (const auto& kv : kEveryModel)
    {
        for (const auto& sound : soundsOf (kv))
        {
            int allocations = 0;
            {
                kelvotest::AllocationCounter counter;
                const auto buffer = drum::render (sound);
                // The count is read while the counter is still alive and carried out of the inner
                // scope, so that nothing done for the check itself is counted.
                allocations = counter.count();
            }
            EXPECT_LT (allocations, 40) << drum::kindKey (kv.kind) << " v" << kv.version;
        }
    }
}
} // namespace

namespace
{
TEST (DrumRender, ValuesFarOutsideTheirRowsGiveASoundOrNothingButNeverGarbage)
{
    // Sounds made in code skip the reader's clamping: every row at once at an extreme, then random mixes
    // of defaults, zeros, negatives and huge values. The fm voice is left out: it takes its patch only
    // from recipes that were clamped as they were read.
    const float extremes[] = { 0.0f, -1.0f, 1.0e9f, -1.0e9f };
    std::mt19937 random (2024);
    for (const auto& kv : kEveryModel)
    {
        if (kv.kind == drum::kFm)
            continue;
        const auto& schema = drum::specs (kv.kind, kv.version);
        std::vector<drum::Sound> sounds;
        for (const float extreme : extremes)
        {
            auto sound = kelvotest::defaultSound (kv.kind, kv.version);
            // Every row takes the extreme at once, including those that set lengths, counts and
            // the seed.
            std::fill (sound.values.begin(), sound.values.end(), extreme);
            sounds.push_back (sound);
        }
        for (int mix = 0; mix < 12; ++mix)
        {
            auto sound = kelvotest::defaultSound (kv.kind, kv.version);
            // About one row in three is replaced, so extremes meet ordinary defaults in the same
            // sound. The generator has a fixed seed, which keeps the mixes the same from run to
            // run.
            for (auto& value : sound.values)
                if (random() % 3 == 0)
                    value = extremes[random() % std::size (extremes)];
            sounds.push_back (sound);
        }
        for (const auto& sound : sounds)
        {
            const auto buffer = drum::render (sound);
            // Lists every row with its value, so a failing mix can be rebuilt from the message
            // alone.
            juce::String values;
            for (size_t row = 0; row < schema.size(); ++row)
                values << schema[row].id << "=" << sound.values[row] << " ";
            // An empty buffer is a permitted answer here; what may not come out is a sample that
            // is infinite or not a number, or a render beyond the 2.5 s limit.
            ASSERT_TRUE (kelvotest::allFinite (buffer))
                << drum::kindKey (kv.kind) << " v" << kv.version << ": " << values;
            ASSERT_LE (buffer.getNumSamples(), 120000);
        }
    }

    auto clap = kelvotest::defaultSound (drum::kClap, 1);
    kelvotest::setValue (clap, "bpQ", 0.0f); // a band-pass of no width: its coefficients are not numbers
    EXPECT_EQ (drum::render (clap).getNumChannels(), 0);
}
} // namespace
