/*
 * Renders the seeds of six factory styles, measures the features of each result and checks that
 * they lie within the style's box, give or take a small tolerance. The suite is parameterised by
 * style, so a failure names the style and the seed.
 */
#include "synthesis/BoxDistance.h"
#include "synthesis/DrumRender.h"
#include "synthesis/FeatureMeasure.h"
#include "synthesis/Style.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{
// How far outside its box a factory seed may measure: the seeds are designed to lie inside, and the
// generator starts every sound from one of them.
constexpr double kSeedTolerance = 0.05;

// Holds the accessor itself, not its result, so listing the parameters does not call for a style;
// the test body does.
struct StyleOf
{
    const char* name;
    const drum::Style& (*accessor)();
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of StyleOf.
void PrintTo (const StyleOf& style, std::ostream* out) { *out << style.name; }

class SeedSounds : public testing::TestWithParam<StyleOf>
{
};

TEST_P (SeedSounds, EverySeedRendersInsideItsBox)
{
    const auto& style = GetParam().accessor();
    // Without seeds the loop below would check nothing and still pass.
    ASSERT_FALSE (style.seeds.empty());
    for (const auto& seed : style.seeds)
    {
        drum::Sound sound;
        sound.kind = style.kind;
        sound.version = seed.version;
        sound.values = seed.values;
        const auto rendered = drum::render (sound);
        ASSERT_GT (rendered.getNumSamples(), 0) << seed.name;
        const auto features = drum::measure (style.kind, rendered);
        // The box distance pairs features with limits by index, so the counts must agree first.
        ASSERT_EQ (features.size(), style.lo.size()) << seed.name;
        EXPECT_LE (drum::outsideBox (style, features), kSeedTolerance) << seed.name;
    }
}

INSTANTIATE_TEST_SUITE_P (FactoryStyles, SeedSounds,
                          testing::Values (StyleOf { "kick", drum::style_kick }, StyleOf { "snare", drum::style_snare },
                                           StyleOf { "clap", drum::style_clap },
                                           StyleOf { "closedhat", drum::style_closedhat },
                                           StyleOf { "openhat", drum::style_openhat },
                                           StyleOf { "fm", drum::style_fm }),
                          [] (const testing::TestParamInfo<StyleOf>& param) { return std::string (param.param.name); });
} // namespace
