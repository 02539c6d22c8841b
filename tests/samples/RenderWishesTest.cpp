/*
 * Checks how a slot's parameters become the settings of a wanted render. The plain wish copies the
 * parameters, while the wish for a given source also looks at that source's recipe, length and
 * rate. Those decide whether pitch counts without resynthesis and how far the sound may be
 * stretched.
 */
#include <gtest/gtest.h>
#include "support/ProcessorFixture.h"

namespace
{
class RenderWishes : public kelvotest::ProcessorTest
{
protected:
    // A silent mono buffer, since the wishes depend on its length, rate and recipe and not on its
    // sound. An empty recipe stands for plain audio.
    static KelvoProcessor::SampleBufferPtr source (int frames, double rate, const juce::String& recipe = {})
    {
        KelvoProcessor::SampleBufferPtr b = new KelvoProcessor::SampleBuffer();
        b->audio.setSize (1, frames);
        b->audio.clear();
        b->numSamples = frames;
        b->sampleRate = rate;
        b->recipe = recipe;
        return b;
    }

    // Expected values are read back from the parameter, not repeated as literals. A float such as
    // -0.4f widened to double is not equal to -0.4, and the comparisons are exact.
    double param (const juce::String& id) { return (double) paramValue (id); }
};
} // namespace

TEST_F (RenderWishes, EveryFieldComesFromItsSlotsParameter)
{
    // The values all differ, so a field filled from the wrong parameter is caught.
    setParam ("stretch3", 2.5f);
    // Resynthesis has to be on here, or the pitch in the wish would be 0 whatever pitch3 holds.
    setParam ("resynth3", 1.0f);
    setParam ("bodyAir3", -0.4f);
    setParam ("snap3", 1.7f);
    setParam ("density3", 0.3f);
    setParam ("formant3", 5.0f);
    setParam ("pitch3", -7.0f);

    const auto wish = processor->slots.wantedRender (3);
    EXPECT_EQ (wish.stretch, param ("stretch3"));
    EXPECT_TRUE (wish.on);
    EXPECT_EQ (wish.bodyAir, param ("bodyAir3"));
    EXPECT_EQ (wish.snap, param ("snap3"));
    EXPECT_EQ (wish.density, param ("density3"));
    EXPECT_EQ (wish.formant, param ("formant3"));
    EXPECT_EQ (wish.pitch, param ("pitch3"));

    // The neighbouring slots keep their defaults.
    for (int slot : { 2, 4 })
        EXPECT_EQ (processor->slots.wantedRender (slot), resynth::Settings()) << slot;
}

TEST_F (RenderWishes, PitchCountsOnlyWithResynthesisOrForARecipe)
{
    setParam ("pitch5", 3.0f);
    const auto audio = source (48000, 48000.0);
    const auto recipe = source (48000, 48000.0, "kvdrum 1\nkind=kick\n");

    // With resynthesis off, a wish without a source or with plain audio drops the pitch of 3. Only
    // the source that carries a recipe keeps it, because a recipe can be rendered at another
    // pitch.
    EXPECT_EQ (processor->slots.wantedRender (5).pitch, 0.0);
    EXPECT_EQ (processor->slots.wantedRenderFor (5, nullptr).pitch, 0.0);
    EXPECT_EQ (processor->slots.wantedRenderFor (5, audio.get()).pitch, 0.0);
    EXPECT_EQ (processor->slots.wantedRenderFor (5, recipe.get()).pitch, param ("pitch5"));

    // With resynthesis on, the recipe's audio is resynthesized and the pitch is the resynthesis pitch.
    setParam ("resynth5", 1.0f);
    EXPECT_EQ (processor->slots.wantedRender (5).pitch, param ("pitch5"));
    EXPECT_EQ (processor->slots.wantedRenderFor (5, audio.get()).pitch, param ("pitch5"));
    EXPECT_EQ (processor->slots.wantedRenderFor (5, recipe.get()).pitch, param ("pitch5"));
    EXPECT_TRUE (processor->slots.wantedRenderFor (5, recipe.get()).on);
}

TEST_F (RenderWishes, StretchIsCappedByTheSourcesLength)
{
    struct Case
    {
        int frames;
        double rate;
        float stretch;
        double expected; // NaN: the stretch as the parameter holds it
    };
    // The cap is 15 s divided by the source's length in seconds, held between 1 and 10, and the
    // wish takes the smaller of cap and parameter. For 144000 frames at 48 kHz that is 15 / 3 = 5,
    // so 8 becomes 5. At 14.9995 s the cap is about 1.00003 and must not be rounded to 1. Zero
    // frames or a zero rate give no usable length, so the cap stays at 10.
    const Case cases[] = {
        { 24000, 48000.0, 10.0f, NAN },            // 0.5 s: cap 30 lowered to 10, nothing changes
        { 144000, 48000.0, 8.0f, 5.0 },            // 3 s: a stretched sound lasts at most 15 s
        { 132300, 44100.0, 8.0f, 5.0 },            // the same at the source's own rate
        { 960000, 48000.0, 2.0f, 1.0 },            // 20 s: cap 0.75 raised to 1
        { 960000, 48000.0, 0.5f, NAN },            // ... while shrinking stays free
        { 719976, 48000.0, 2.0f, 15.0 / 14.9995 }, // 14.9995 s
        { 719520, 48000.0, 2.0f, 15.0 / 14.99 },   // 14.99 s
        { 720000, 48000.0, 1.0f, NAN },            // exactly 15 s: cap 1
        { 0, 48000.0, 7.0f, NAN },                 // no frames: cap 10
        { 48000, 0.0, 7.0f, NAN },                 // no rate: cap 10
    };

    for (const auto& c : cases)
    {
        setParam ("stretch1", c.stretch);
        const auto buffer = source (c.frames, c.rate);
        const auto wish = processor->slots.wantedRenderFor (1, buffer.get());
        // NaN is not equal even to itself, so the marker has to be tested with isnan.
        const double expected = std::isnan (c.expected) ? param ("stretch1") : c.expected;
        EXPECT_NEAR (wish.stretch, expected, 1.0e-12)
            << c.frames << " frames at " << c.rate << ", stretch " << c.stretch;
        EXPECT_EQ (processor->slots.wantedRender (1).stretch, param ("stretch1")) << "the plain wish is never capped";
    }
}

TEST_F (RenderWishes, WithoutASourceOnlyTheLargestFactorApplies)
{
    // A null source has no length to cap by, so even a stretch of 10, the largest factor, comes
    // through unchanged.
    for (float stretch : { 0.25f, 1.0f, 10.0f })
    {
        setParam ("stretch0", stretch);
        EXPECT_EQ (processor->slots.wantedRenderFor (0, nullptr).stretch, param ("stretch0")) << stretch;
    }
}
