/*
 * Rolls patterns from beats::generate() and checks what must hold whatever the dice give. The
 * style tables are rows of 16 characters, one per step; a generated step names a lane (0 kick, 1
 * snare, 2 hat, -1 rest) and whether it wants a strong slice. The rolling tests seed their own
 * juce::Random, so a run repeats, while its state moves on through 50 rolls to vary the patterns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include "ui/sequencer/Beats.h"

TEST (Beats, StylesAndHatRowsAreOneBarLong)
{
    for (const auto& style : beats::styles())
    {
        EXPECT_EQ (std::strlen (style.kick), 16u) << style.name;
        EXPECT_EQ (std::strlen (style.snare), 16u) << style.name;
        EXPECT_EQ (style.kick[0], 'x') << style.name << " starts on the kick";
    }
    for (const char* hat : beats::hatStyles())
        EXPECT_EQ (std::strlen (hat), 16u);
}

TEST (Beats, StepsUseOnlyTheLanesTheSlicesCover)
{
    juce::Random random (99);
    const struct
    {
        // present tells generate() which lanes have slices; lanes lists those that must turn up
        // over the 50 rolls together, not in each one.
        std::array<bool, 3> present;
        bool lanes[3];
    } cases[] = {
        { { true, true, true }, { true, true, true } },
        { { false, true, false }, { false, true, false } }, // only the snares play
        { { true, false, true }, { true, false, true } },   // snares play hat slices
        { { false, false, true }, { false, false, true } },
    };
    for (const auto& c : cases)
    {
        bool seen[3] = {};
        for (int roll = 0; roll < 50; ++roll)
            for (const auto& step : beats::generate (random, 32, c.present))
            {
                // Asserted first because lane indexes two arrays below, which is also why a rest
                // is skipped before them.
                ASSERT_GE (step.lane, -1);
                ASSERT_LE (step.lane, 2);
                if (step.lane < 0)
                    continue;
                ASSERT_TRUE (c.present[(size_t) step.lane]) << "lane " << step.lane;
                seen[step.lane] = true;
                ASSERT_EQ (step.velocity, 127.0f);
                ASSERT_EQ (step.ratchet, 1);
            }
        for (int lane = 0; lane < 3; ++lane)
            EXPECT_EQ (seen[lane], c.lanes[lane]) << "lane " << lane;
    }
}

TEST (Beats, SnaresAreStrongAndHatsAreNot)
{
    juce::Random random (5);
    for (int roll = 0; roll < 50; ++roll)
    {
        const auto snaresOnly = beats::generate (random, 32, { false, true, false });
        for (const auto& step : snaresOnly)
            if (step.lane == 1)
                ASSERT_TRUE (step.strong);
        const auto hatsOnly = beats::generate (random, 32, { false, false, true });
        bool weak = false;
        // One weak hat per roll is enough, so strong hats may occur as well.
        for (const auto& step : hatsOnly)
            weak = weak || (step.lane == 2 && ! step.strong);
        ASSERT_TRUE (weak) << "hat rows and ghosts ask for any slice";
    }
}

TEST (Beats, AOneBarLoopRepeatsItsBarButForALateBackbeat)
{
    juce::Random random (17);
    for (int roll = 0; roll < 50; ++roll)
    {
        // A 16-step loop still yields at least 32 steps, so step 5 can be compared with step 21.
        const auto steps = beats::generate (random, 16, { true, true, true });
        // Only the first bar's backbeat may move; the second bar is the style's bar as varied before.
        for (int i = 0; i < 16; ++i)
            if (i != 4 && i != 6 && i != 7 && i != 12 && i != 14 && i != 15)
                ASSERT_EQ (steps[(size_t) i].lane, steps[(size_t) i + 16].lane) << "roll " << roll << " step " << i;
    }
}
