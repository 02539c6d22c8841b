/*
 * Checks the classic snare and clap models on raw samples, without texture, grit or finishing.
 * Helpers reduce a sound to its body or its bursts, and renderModel supplies the frame and the
 * buffers that the models write into. Pitch and level are then measured in windows placed where an
 * event is due. The clap's burst times come from drum::clapSchedule, which is also tested
 * directly.
 */
#include "synthesis/ClassicSnareClap.h"

#include "support/DrumSounds.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

namespace
{
using kelvotest::peakBetween;
using kelvotest::Raw;
using kelvotest::rmsBetween;
using kelvotest::setValue;

Raw renderModel (const drum::Sound& sound)
{
    drum::NoisyFrame frame (sound, simd::activeInstructionSet());
    Raw raw;
    // These models write into buffers sized by the caller, so the right one is allocated only when
    // the frame is stereo. All kinds but the snare go to the clap model, so no hat may be passed
    // in.
    raw.left.assign (120000, 0.0);
    if (frame.stereo())
        raw.right.assign (120000, 0.0);
    if (sound.kind == drum::kSnare)
        drum::renderClassicSnare (sound, frame, raw.left, raw.right);
    else
        drum::renderClassicClap (sound, frame, raw.left, raw.right);
    return raw;
}

// A snare body alone: one sine at 200 Hz, undriven, filter open.
drum::Sound snareBody (float drop)
{
    auto sound = kelvotest::defaultSound (drum::kSnare, 1);
    setValue (sound, "tone", 200.0f);
    setValue (sound, "mode2", 0.0f);
    setValue (sound, "drop", drop);
    setValue (sound, "sweep", 40.0f);
    setValue (sound, "body", 1.0f);
    setValue (sound, "bodyDecay", 600.0f);
    setValue (sound, "noise", 0.0f);
    setValue (sound, "click", 0.0f);
    setValue (sound, "drive", 0.0f);
    setValue (sound, "lp", 20000.0f);
    return sound;
}

TEST (ClassicSnare, BodyStartsUpToTwoAndAHalfTimesHighAndSettlesOnItsTone)
{
    struct Case
    {
        float drop;
        double earlyLo, earlyHi;
    };
    // A full drop starts at 2.5 times 200 Hz, which is 500 Hz, and falls from there, so the mean
    // over the first 6 ms must lie somewhat below 500. By 300 ms either body has settled on 200
    // Hz.
    for (const auto& c : { Case { 0.0f, 195.0, 205.0 }, Case { 1.0f, 420.0, 500.0 } })
    {
        const auto raw = renderModel (snareBody (c.drop));
        const double early = kelvotest::frequencyBetween (raw.left, 0.5, 6.0);
        EXPECT_GT (early, c.earlyLo) << c.drop;
        EXPECT_LT (early, c.earlyHi) << c.drop;
        EXPECT_NEAR (kelvotest::frequencyBetween (raw.left, 300.0, 500.0), 200.0, 1.0) << c.drop;
    }
}

TEST (ClassicSnare, SecondModeSitsAtItsRatioAndItsLevelTakesAShareOfTheBody)
{
    auto sound = snareBody (0.0f);
    setValue (sound, "mode2", 1.0f);
    setValue (sound, "ratio", 2.0f);
    const auto both = renderModel (sound);
    // With equal levels at 200 and 400 Hz the mean of both sines peaks no higher than one alone.
    const auto single = renderModel (snareBody (0.0f));
    EXPECT_LE (peakBetween (both.left, 10.0, 50.0), peakBetween (single.left, 10.0, 50.0) * 1.001);
    // The bound above would also hold if the second mode were missing, so this makes sure that it
    // sounds.
    EXPECT_NE (both.left, single.left);
}

TEST (ClassicSnare, NoiseAndClickDifferPerChannelWhileTheBodyIsShared)
{
    // At full core width with the noise at 0, only body and click are left, and both channels must
    // then match to the bit. The noise added afterwards is what sets them apart.
    auto sound = kelvotest::defaultSound (drum::kSnare, 1);
    setValue (sound, "coreWidth", 1.0f);
    setValue (sound, "noise", 0.0f);
    setValue (sound, "click", 0.8f);
    auto raw = renderModel (sound);
    EXPECT_EQ (raw.left, raw.right) << "the click is shared";

    setValue (sound, "noise", 0.8f);
    raw = renderModel (sound);
    EXPECT_NE (raw.left, raw.right);
}

drum::Sound clap (float bursts, float jitter)
{
    auto sound = kelvotest::defaultSound (drum::kClap, 1);
    setValue (sound, "bursts", bursts);
    setValue (sound, "spacing", 20.0f);
    setValue (sound, "jitter", jitter);
    // A burst decay this far below the spacing of 20 lets each burst die out before the next. With
    // tail and body at 0, nothing fills the gaps.
    setValue (sound, "burstDecay", 0.8f);
    setValue (sound, "tail", 0.0f);
    setValue (sound, "body", 0.0f);
    setValue (sound, "drive", 0.0f);
    return sound;
}

TEST (ClassicClap, BurstCountRoundsHalvesAwayAndStaysWithinTwoToSix)
{
    // Rounding comes first and the limits second: 2.5 becomes 3, 6.6 becomes 7 and is cut to 6,
    // and 1 is raised to 2.
    const struct
    {
        double bursts;
        int count;
    } cases[] = { { 2.4, 2 }, { 2.5, 3 }, { 3.49, 3 }, { 6.6, 6 }, { 1.0, 2 }, { 0.0, 2 }, { 9.0, 6 } };
    for (const auto& c : cases)
        EXPECT_EQ (drum::clapSchedule (c.bursts, 10.0, 0.5, 0.0, 0.0, simd::activeInstructionSet()).count, c.count)
            << c.bursts;
}

TEST (ClassicClap, JitterSpreadsTheGapsAroundTheSpacing)
{
    const auto exact = drum::clapSchedule (6.0, 10.0, 0.0, 0.0, 5.0, simd::activeInstructionSet());
    // The spacing goes in as milliseconds and the schedule comes back in seconds, so 10 turns into
    // 0.010.
    for (int k = 1; k < 6; ++k)
        EXPECT_NEAR (exact.left[k] - exact.left[k - 1], 0.010, 1e-15) << k;

    for (double seed = 1.0; seed <= 40.0; seed += 1.0)
    {
        const auto loose = drum::clapSchedule (6.0, 10.0, 1.0, 0.0, seed, simd::activeInstructionSet());
        // The first burst is never moved, so jitter does not delay the start of the sound.
        EXPECT_EQ (loose.left[0], 0.0);
        for (int k = 1; k < 6; ++k)
        {
            const double gap = loose.left[k] - loose.left[k - 1];
            // Full jitter moves a gap by up to half the spacing: 10 ms become anything from 5 ms
            // up to, but not including, 15 ms.
            EXPECT_GE (gap, 0.005);
            EXPECT_LT (gap, 0.015);
        }
    }
}

TEST (ClassicClap, RightScheduleIsTheLeftMovedByUpToOnePointTwoMillisecondsOfCoreWidth)
{
    for (double seed = 0.0; seed <= 20.0; seed += 1.0)
    {
        const auto narrow = drum::clapSchedule (5.0, 10.0, 0.4, 0.0, seed, simd::activeInstructionSet());
        EXPECT_EQ (narrow.right, narrow.left);

        const auto wide = drum::clapSchedule (5.0, 10.0, 0.4, 1.0, seed, simd::activeInstructionSet());
        EXPECT_EQ (wide.left, narrow.left) << "the offsets draw from their own generator";
        EXPECT_NE (wide.right, wide.left);
        for (int k = 0; k < wide.count; ++k)
        {
            // The first left burst sits at 0, where an offset to the left would put the right one
            // before the start of the buffer, so right times may not go below 0.
            EXPECT_GE (wide.right[k], 0.0);
            EXPECT_LE (std::abs (wide.right[k] - wide.left[k]), 0.0012 + 1e-15);
        }
    }
}

TEST (ClassicClap, EachBurstIsHeardAtItsStartAndDiesBeforeTheNext)
{
    for (const float bursts : { 2.0f, 4.0f, 6.0f })
    {
        const auto raw = renderModel (clap (bursts, 0.0f));
        const double first = rmsBetween (raw.left, 0.0, 1.5);
        // The loop covers all six possible places whatever the burst count, so places past the
        // last burst are checked for near silence. For k = 3 the onset window is 60 to 61.5 ms and
        // the gap 70 to 79 ms.
        for (int k = 0; k < 6; ++k)
        {
            const double start = 20.0 * k;
            const double onset = rmsBetween (raw.left, start, start + 1.5);
            const double gap = rmsBetween (raw.left, start + 10.0, start + 19.0);
            if (k < static_cast<int> (bursts))
            {
                EXPECT_GT (onset, 0.5 * first) << bursts << " burst " << k;
                EXPECT_LT (gap, 0.05 * onset) << bursts << " after burst " << k;
            }
            else
            {
                EXPECT_LT (onset, 0.05 * first) << bursts << " no burst " << k;
            }
        }
    }
}

TEST (ClassicClap, TailFollowsTheLastBurst)
{
    auto sound = clap (3.0f, 0.0f);
    setValue (sound, "tail", 1.0f);
    setValue (sound, "tailDecay", 300.0f);
    const auto raw = renderModel (sound);
    // Three bursts 20 ms apart start at 0, 20 and 40 ms. The window from 30 to 38 ms lies just
    // before the last one, and 60 to 80 ms lies after it, where only the tail can sound.
    EXPECT_LT (rmsBetween (raw.left, 30.0, 38.0), 0.05 * rmsBetween (raw.left, 0.0, 1.5))
        << "no tail before the last burst";
    EXPECT_GT (rmsBetween (raw.left, 60.0, 80.0), 0.2 * rmsBetween (raw.left, 40.0, 41.5)) << "the tail rings on";
}
} // namespace
