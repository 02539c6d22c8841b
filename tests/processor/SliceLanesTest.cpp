#include "processor/SliceLanes.h"
#include "support/DrumLoop.h"

using kelvotest::Hit;

TEST (SliceLanes, ThumpsBurstsAndTicksGoToKickSnareAndHat)
{
    const std::vector<Hit> hits {
        Hit::kick, Hit::hat, Hit::snare, Hit::hat, Hit::kick, Hit::hat, Hit::snare, Hit::hat
    };
    const auto loop = kelvotest::drumLoop (hits, 96000);
    const auto lanes = slicer::sliceLanesOf (slicer::sliceTones (*loop, kelvotest::evenStarts (8)));
    ASSERT_EQ (lanes.size(), hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        EXPECT_EQ (lanes[i], (int) hits[i]) << "slice " << i;
}

TEST (SliceLanes, AQuietMidRangeHitIsAHat)
{
    // Half the loudest snare-like slice or less counts as a hat: a ghost note.
    const auto loop = kelvotest::drumLoop ({ Hit::kick, Hit::snare, Hit::snare, Hit::kick }, 96000,
                                           { 0.9f, 0.9f, 0.3f, 0.9f });
    const auto lanes = slicer::sliceLanesOf (slicer::sliceTones (*loop, kelvotest::evenStarts (4)));
    EXPECT_EQ (lanes, (std::vector<int> { 0, 1, 2, 0 }));
}

TEST (SliceLanes, WindowsStopAtTheNextSliceAndAtSixtyMilliseconds)
{
    // A 100 Hz-free, full-scale square burst only in the first 60 ms: the peak of slice 0 sees it, a slice
    // starting after it does not, and a slice one frame long reads one frame.
    const auto loop = kelvotest::makeSound (48000,
                                            [] (int i) { return i < 2880 ? 0.5f : (i == 24000 ? 0.25f : 0.0f); });
    const auto tones = slicer::sliceTones (*loop, { 0.0f, 0.1f, 0.5f, 0.5f });
    ASSERT_EQ (tones.size(), 4u);
    EXPECT_FLOAT_EQ (tones[0].peak, 0.5f);
    EXPECT_FLOAT_EQ (tones[1].peak, 0.0f);
    EXPECT_FLOAT_EQ (tones[2].peak, 0.25f) << "a slice whose next start is the same frame reads that one frame";
    EXPECT_FLOAT_EQ (tones[3].peak, 0.25f);
}

TEST (SliceLanes, ThresholdsFallBackWhenTheValuesDoNotSplit)
{
    struct Case
    {
        std::vector<float> values;
        float expected;
        const char* why;
    };
    const Case cases[] {
        { { 0.5f, 0.001f }, 0.07f, "fewer than 3 values" },
        { { 0.10f, 0.11f, 0.12f, 0.13f }, 0.07f, "all alike: clusters within ln 2.5" },
        { { 0.001f, 0.001f, 0.5f, 0.5f }, 0.05f, "the geometric middle 0.022 is clamped to the range" },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (slicer::splitThreshold (c.values, 0.07f, 0.05f, 0.25f), c.expected) << c.why;
    // Clusters at 0.01 and 0.16 split at their geometric middle, 0.04.
    EXPECT_NEAR (slicer::splitThreshold ({ 0.01f, 0.01f, 0.16f }, 0.07f, 0.01f, 0.25f), 0.04f, 1.0e-4f);
}

TEST (SliceLanes, ASilentOrEmptyBufferGivesZeroTones)
{
    SampleBuffer empty;
    empty.numSamples = 1;
    const auto tones = slicer::sliceTones (empty, { 0.0f, 0.5f });
    ASSERT_EQ (tones.size(), 2u);
    EXPECT_EQ (tones[1].peak, 0.0f);
    EXPECT_EQ (tones[1].low, 0.0f);
}
