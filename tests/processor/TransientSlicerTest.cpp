/*
 * Builds short synthetic sounds with hits at known times, has the slicer find them, and checks
 * where the slices start. Most tests go from a burst list through `slice` to `secondsOfStarts`, so
 * expectations can be written in seconds. Slice 0 at time 0 is always in the result and counts in
 * every expected size. The threshold, the bar count and the publishing of starts into shared
 * settings are tested directly, without audio.
 */
#include <gtest/gtest.h>
#include "processor/TransientSlicer.h"
#include "support/Signals.h"

namespace
{
using kelvotest::kTestRate;

// A burst of noise that starts at full level and dies away.
struct Burst
{
    double at; // seconds
    float level = 0.8f;
    double seconds = 0.03;
    bool noisy = true; // else a tone at the level itself, so its block peaks are exact
};

// Every channel after the first is inverted, so the two sides of a stereo sound sum to silence:
// detection that merely added the channels would find no hits. Bursts are written, not mixed, so a
// later one would overwrite an earlier one where they overlap.
SampleBuffer::Ptr bursts (double seconds, const std::vector<Burst>& list, int channels = 2)
{
    SampleBuffer::Ptr sound = new SampleBuffer();
    // Rounded, not truncated, so that a length of 1.0 / kTestRate gives one frame even if the
    // product falls just short of 1.
    const int frames = (int) std::llround (seconds * kTestRate);
    sound->audio.setSize (channels, frames);
    sound->audio.clear();
    sound->numChannels = channels;
    sound->numSamples = frames;
    sound->sampleRate = kTestRate;
    unsigned seed = 7;
    for (const auto& burst : list)
    {
        const int start = (int) std::llround (burst.at * kTestRate);
        const int length = (int) (burst.seconds * kTestRate);
        const auto n = kelvotest::noise (length, burst.level, seed++);
        for (int i = 0; i < length && start + i < frames; ++i)
        {
            // The level falls by a factor of e every 10 ms, so a default 30 ms burst ends at about
            // 5% of its start.
            const auto fall = (float) std::exp (-i / (0.01 * kTestRate));
            const float x = burst.noisy ? n[(size_t) i] : ((i & 1) != 0 ? -burst.level : burst.level);
            for (int c = 0; c < channels; ++c)
                sound->audio.setSample (c, start + i, x * fall * (c == 0 ? 1.0f : -1.0f));
        }
    }
    return sound;
}

std::vector<float> slice (const SampleBuffer& sound, float sensitivity = 0.5f, int bars = 0, double bpm = 120.0)
{
    SliceSettings settings;
    settings.sensitivity.store (sensitivity);
    settings.bars.store (bars);
    return slicer::starts (sound, settings, bpm);
}

// Starts are fractions of the sound's length: 0.25 in a sound of 2 s becomes 0.5 s.
std::vector<double> secondsOfStarts (const std::vector<float>& starts, const SampleBuffer& sound)
{
    std::vector<double> out;
    for (float f : starts)
        out.push_back (f * sound.numSamples / sound.sampleRate);
    return out;
}
} // namespace

TEST (TransientSlicer, EighthNoteBurstsGiveOneSliceEachAtTheirOnsets)
{
    std::vector<Burst> list;
    for (int i = 0; i < 8; ++i)
        list.push_back ({ 0.25 * i });
    const auto sound = bursts (2.0, list);

    const auto starts = secondsOfStarts (slice (*sound), *sound);
    // Eight, not nine: the burst at 0 coincides with slice 0.
    ASSERT_EQ (starts.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (starts[(size_t) i], 0.25 * i, 0.001) << "slice " << i;
}

TEST (TransientSlicer, HitsCloserThanSixtyMillisecondsAreOne)
{
    const auto sound = bursts (2.0, { { 0.5, 0.8f, 0.01 }, { 0.54, 0.8f, 0.01 } });
    const auto starts = secondsOfStarts (slice (*sound), *sound);
    ASSERT_EQ (starts.size(), 2u);
    EXPECT_NEAR (starts[1], 0.5, 0.001);
}

TEST (TransientSlicer, SensitivitySetsTheThreshold)
{
    EXPECT_FLOAT_EQ (slicer::threshold (0.0f), 0.9f);
    EXPECT_FLOAT_EQ (slicer::threshold (1.0f), 0.39f);
    EXPECT_FLOAT_EQ (slicer::threshold (0.5f), 0.645f);

    // A hit at half the loudest level stands out only to a sensitive slicer.
    const auto sound = bursts (2.0, { { 0.5, 0.8f }, { 1.0, 0.4f } });
    // The quieter hit's 0.5 lies between the thresholds 0.9 and 0.39. Two starts mean slice 0 and
    // the loud hit; three include the quiet one.
    EXPECT_EQ (slice (*sound, 0.0f).size(), 2u);
    EXPECT_EQ (slice (*sound, 1.0f).size(), 3u);
}

TEST (TransientSlicer, SoundsWithoutHitsAreOneSlice)
{
    const std::vector<float> whole { 0.0f };
    EXPECT_EQ (slice (*bursts (2.0, {})), whole) << "silence";
    EXPECT_EQ (slice (*bursts (1.0 / kTestRate, { { 0.0 } })), whole) << "one frame";
    EXPECT_EQ (slice (*bursts (0.0, {})), whole) << "no frames";
    // A hit at the very start is slice 0 itself: the first block is never tested.
    EXPECT_EQ (slice (*bursts (2.0, { { 0.0 } })), whole) << "hit at the start";
}

TEST (TransientSlicer, OneSlicePerSixteenthOfTheGrid)
{
    // 0.25 s and 0.31 s both round to sixteenth 2 of a one-bar loop at 120 BPM.
    const auto sound = bursts (2.0, { { 0.25 }, { 0.31 }, { 1.0 } });
    // The hits are 0.06 s apart, just enough not to merge by distance, so the grid decides. With
    // cells of 0.125 s, 0.31 s is 2.48 cells and shares cell 2; on two bars the cells are 0.0625 s
    // and the hits fall in cells 4 and 5.
    const auto starts = secondsOfStarts (slice (*sound, 0.5f, 1), *sound);
    ASSERT_EQ (starts.size(), 3u);
    EXPECT_NEAR (starts[1], 0.25, 0.001);
    EXPECT_NEAR (starts[2], 1.0, 0.001);

    // On a two-bar grid they lie in different cells.
    EXPECT_EQ (slice (*sound, 0.5f, 2).size(), 4u);
}

TEST (TransientSlicer, KeepsTheSixtyThreeStrongestHitsInOrder)
{
    // 100 hits on the sixteenths of an eight-bar loop, of levels that all differ.
    std::vector<Burst> list;
    std::vector<float> levels;
    for (int k = 1; k <= 100; ++k)
    {
        // 37 and 100 share no factor, so each remainder from 0 to 99 occurs once, in scrambled
        // order. Levels run from 0.45 to 0.9945, and even the weakest is 0.45 of the loudest,
        // above the 0.39 threshold.
        const float level = 0.45f + 0.0055f * (float) ((k * 37) % 100);
        levels.push_back (level);
        // Tones, because neighbouring levels differ by only 0.0055 and random noise peaks could
        // swap their ranking.
        list.push_back ({ 0.125 * k, level, 0.02, false });
    }
    const auto sound = bursts (16.0, list);
    const auto starts = secondsOfStarts (slice (*sound, 1.0f), *sound);
    ASSERT_EQ (starts.size(), 64u);
    EXPECT_EQ (starts[0], 0.0);

    auto sorted = levels;
    std::sort (sorted.rbegin(), sorted.rend());
    // Index 62 is the 63rd strongest, remainder 37: 0.45 + 37 * 0.0055 = 0.6535.
    const float weakestKept = sorted[62];
    for (size_t i = 1; i < starts.size(); ++i)
    {
        EXPECT_GT (starts[i], starts[i - 1]);
        const int k = (int) std::lround (starts[i] / 0.125);
        EXPECT_GE (levels[(size_t) k - 1], weakestKept) << "hit " << k << " is not among the strongest";
    }
}

// A bar lasts 240 / bpm seconds. Derived counts are rounded to a power of two, while a given count
// such as 3 is used unrounded.
TEST (TransientSlicer, BarCountFollowsTheLengthAtTheTempo)
{
    struct Case
    {
        double seconds, stretch;
        int bars;
        double bpm;
        int expected;
    };
    const Case cases[] = {
        { 2.0, 1.0, 0, 120.0, 1 },                             // one bar
        { 4.0, 1.0, 0, 120.0, 2 },  { 3.0, 1.0, 0, 120.0, 2 }, // 1.5 bars: log2 0.58 rounds up
        { 2.8, 1.0, 0, 120.0, 1 },                             // 1.4 bars: log2 0.49 rounds down
        { 30.0, 1.0, 0, 120.0, 8 },                            // 15 bars, but at most 8
        { 0.5, 1.0, 0, 120.0, 1 },                             // under a bar counts as one
        { 4.0, 2.0, 0, 120.0, 1 },                             // the stretch is taken out
        { 4.0, 1.0, 0, 0.0, 2 },                               // no tempo: 120
        { 4.0, 1.0, 0, 240.0, 4 },  { 4.0, 1.0, 3, 120.0, 3 }, // given bars win
    };
    for (const auto& c : cases)
    {
        // Only length, rate and stretch matter here, so the audio stays empty.
        SampleBuffer sound;
        sound.sampleRate = kTestRate;
        sound.numSamples = (int) (c.seconds * kTestRate);
        sound.stretch = c.stretch;
        EXPECT_EQ (slicer::barCount (sound, c.bars, c.bpm), c.expected)
            << c.seconds << " s, stretch " << c.stretch << ", bars " << c.bars << ", " << c.bpm << " BPM";
    }
}

TEST (TransientSlicer, PublishingNewStartsClearsFadesUnlessShared)
{
    SliceSettings settings;
    const auto fill = [&]
    {
        settings.count.store (3);
        settings.start[1].store (0.25f);
        settings.start[2].store (0.5f);
        for (int i = 0; i < SliceSettings::kMaxSlices; ++i)
        {
            settings.fadeIn[i].store (0.1f);
            settings.fadeOut[i].store (0.2f);
        }
    };

    fill();
    slicer::publish (settings, { 0.0f, 0.25f, 0.5f });
    EXPECT_FLOAT_EQ (settings.fadeIn[1].load(), 0.1f) << "the same starts keep the fades";

    // Changed starts clear every fade, even in slots beyond the new count, so a longer list later
    // cannot pick up old values.
    slicer::publish (settings, { 0.0f, 0.75f });
    EXPECT_EQ (settings.count.load(), 2);
    EXPECT_FLOAT_EQ (settings.start[1].load(), 0.75f);
    EXPECT_EQ (settings.fadeIn[1].load(), 0.0f);
    EXPECT_EQ (settings.fadeOut[63].load(), 0.0f);

    // Filled again because the previous publish zeroed the fades.
    fill();
    settings.fadeAll.store (true);
    slicer::publish (settings, { 0.0f, 0.3f, 0.6f, 0.9f });
    EXPECT_EQ (settings.count.load(), 4);
    EXPECT_FLOAT_EQ (settings.start[3].load(), 0.9f);
    EXPECT_FLOAT_EQ (settings.fadeOut[2].load(), 0.2f) << "shared fades stay";
}
