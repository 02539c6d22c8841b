/*
 * Calls synthesize directly on the test's own thread and checks its results against the recipe
 * reader and the renderer. A request carries a kind and a seed, plus the current sound when it is
 * to be varied; the recipe that comes back is parsed, rendered and fed into a further request.
 * Equal requests must give equal recipes, and the reported seconds must match the rendered audio.
 */
#include "synthesis/DrumRecipe.h"
#include "synthesis/DrumRender.h"
#include "synthesis/ParamSpec.h"
#include "synthesis/SynthWorker.h"

#include "support/DrumSounds.h"

#include <gtest/gtest.h>

namespace
{
// Leaves the editor unset, since a direct call returns its result and has nobody to deliver to.
// The track is fixed at 3 so that a test can see it carried through.
SynthRequest request (int kind, juce::uint32 seed, bool vary = false, drum::Sound current = {})
{
    SynthRequest r;
    r.track = 3;
    r.kind = kind;
    r.seed = seed;
    r.vary = vary;
    r.current = std::move (current);
    return r;
}

TEST (SynthWorker, TheSameRequestGivesTheSameRecipeForEveryKind)
{
    for (int kind = 0; kind < drum::kKindCount; ++kind)
    {
        const auto first = synthesize (request (kind, 123456789u));
        const auto second = synthesize (request (kind, 123456789u));
        SCOPED_TRACE (drum::kindKey (kind));
        ASSERT_TRUE (first.valid);
        EXPECT_EQ (first.recipe, second.recipe);
        EXPECT_EQ (first.name, second.name);
        EXPECT_EQ (first.track, 3);

        drum::Sound parsed;
        // Stops the test on failure, because the parsed sound is the input for the render and the
        // tweak below.
        ASSERT_TRUE (drum::fromRecipe (first.recipe, parsed));
        EXPECT_EQ (parsed.kind, kind);
        EXPECT_EQ (parsed.name, first.name);
        const auto audio = drum::render (parsed);
        EXPECT_GT (audio.getNumSamples(), 0);
        // The tolerance of 0.05 s is 2400 samples at 48000 Hz.
        EXPECT_NEAR (first.seconds, audio.getNumSamples() / 48000.0f, 0.05f);

        // TWEAK of that sound is repeatable too, and differs from it.
        const auto tweak = synthesize (request (kind, 99u, true, parsed));
        EXPECT_EQ (tweak.recipe, synthesize (request (kind, 99u, true, parsed)).recipe);
        EXPECT_NE (tweak.recipe, first.recipe);
        EXPECT_TRUE (tweak.valid);
    }
    // Guards against a seed that is ignored, which the repeatability checks above could not
    // notice.
    EXPECT_NE (synthesize (request (drum::kSnare, 1u)).recipe, synthesize (request (drum::kSnare, 2u)).recipe);
}

TEST (SynthWorker, TheLengthIsTheRenderedLength)
{
    // A drum under a page kind without a style comes back unchanged, so its render is known.
    auto snare = kelvotest::defaultSound (drum::kSnare, 3);
    snare.name = "Mine";
    // The kind asked for, 9, differs from the snare's own kind. The changed name shows that the
    // given sound comes back rather than a fresh default.
    const auto result = synthesize (request (9, 5u, true, snare));
    ASSERT_TRUE (result.valid);
    EXPECT_EQ (result.name, "Mine");
    EXPECT_EQ (result.recipe, drum::toRecipe (snare));
    EXPECT_FLOAT_EQ (result.seconds, static_cast<float> (drum::render (snare).getNumSamples()) / 48000.0f);
}

TEST (SynthWorker, FmResultsAreWrittenAsTheirOnlyVersion)
{
    auto fm = kelvotest::defaultSound (drum::kFm, 3);
    const auto result = synthesize (request (drum::kFm, 8u, true, fm));
    ASSERT_TRUE (result.valid);
    EXPECT_TRUE (result.recipe.startsWith ("kvdrum 1\n")) << result.recipe;
}

TEST (SynthWorker, AKindWithoutAStyleGivesNoResult)
{
    // The first test needs a valid result for every kind below drum::kKindCount, so 7 has to lie
    // outside that range. An invalid result reports a length of exactly zero.
    const auto result = synthesize (request (7, 1u));
    EXPECT_FALSE (result.valid);
    EXPECT_EQ (result.seconds, 0.0f);
}
} // namespace
