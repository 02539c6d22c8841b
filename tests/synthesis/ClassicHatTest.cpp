/*
 * Finds out which parts of a classic hat depend on noise and which are shared between channels.
 * Each test switches single sources off or on, renders through drum::renderClassicNoisy and
 * compares whole buffers or channels. A difference between two seeds, or between left and right,
 * can then come only from the source left on.
 */
#include "synthesis/ClassicHat.h"

#include "support/DrumSounds.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

namespace
{
using kelvotest::setValue;

drum::Sound hat (drum::Kind kind)
{
    auto sound = kelvotest::defaultSound (kind, 1);
    setValue (sound, "decay", 200.0f); // inside both hats' ranges
    setValue (sound, "grit", 0.0f);
    return sound;
}

// Only decay, grit, core width and seed are set, so the other defaults of the two kinds have to
// give the same sound too.
TEST (ClassicHat, ClosedAndOpenHatsWithEqualValuesRenderAlike)
{
    for (const float width : { 0.0f, 0.7f })
    {
        auto closed = hat (drum::kClosedHat), open = hat (drum::kOpenHat);
        for (auto* s : { &closed, &open })
        {
            setValue (*s, "coreWidth", width);
            setValue (*s, "seed", 21.0f);
        }
        EXPECT_TRUE (kelvotest::sameSamples (drum::renderClassicNoisy (closed), drum::renderClassicNoisy (open)))
            << width;
    }
}

TEST (ClassicHat, WithoutNoiseAndClickOnlyTheSquareClusterSounds)
{
    struct Case
    {
        float click;
        bool seedMatters;
    };
    for (const auto& c : { Case { 0.0f, false }, Case { 0.5f, true } })
    {
        auto a = hat (drum::kClosedHat), b = hat (drum::kClosedHat);
        for (auto* s : { &a, &b })
        {
            setValue (*s, "noise", 0.0f);
            setValue (*s, "metal", 1.0f);
            setValue (*s, "click", c.click);
        }
        setValue (a, "seed", 1.0f);
        setValue (b, "seed", 2.0f);
        // With click 0 the two seeds must give equal buffers, and with 0.5 they must not, so
        // sameSamples has to be the opposite of seedMatters.
        EXPECT_NE (kelvotest::sameSamples (drum::renderClassicNoisy (a), drum::renderClassicNoisy (b)), c.seedMatters)
            << "click " << c.click;
    }
}

TEST (ClassicHat, TheClusterIsSharedAndTheNoiseIsNotInAWideHat)
{
    auto sound = hat (drum::kOpenHat);
    setValue (sound, "coreWidth", 1.0f);
    setValue (sound, "noise", 0.0f);
    setValue (sound, "click", 0.0f);
    const auto metalOnly = drum::renderClassicNoisy (sound);
    ASSERT_EQ (metalOnly.getNumChannels(), 2);
    EXPECT_EQ (kelvotest::channel (metalOnly, 0), kelvotest::channel (metalOnly, 1));

    // Nothing but the noise level changes, so the noise alone accounts for the difference between
    // the channels.
    setValue (sound, "noise", 0.5f);
    const auto noisy = drum::renderClassicNoisy (sound);
    EXPECT_NE (kelvotest::channel (noisy, 0), kelvotest::channel (noisy, 1));
}
} // namespace
