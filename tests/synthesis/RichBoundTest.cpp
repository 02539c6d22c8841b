#include "synthesis/DrumRecipe.h"
#include "synthesis/RichBound.h"
#include "synthesis/RichRenderer.h"
#include "synthesis/RichRoomAhead.h"
#include "synthesis/SynthBlocks.h"

#include "support/BuildPaths.h"
#include "support/DrumSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using kelvotest::kRichKinds;
using kelvotest::setIfPresent;

void expectSameFinish (const drum::Sound& sound, const std::string& name)
{
    const auto whole = drum::renderRich (sound, 48000.0, drum::RichLength::whole);
    const auto early = drum::renderRich (sound);
    ASSERT_EQ (early.getNumChannels(), whole.getNumChannels()) << name;
    ASSERT_EQ (early.getNumSamples(), whole.getNumSamples()) << name;
    for (int ch = 0; ch < whole.getNumChannels(); ++ch)
        EXPECT_EQ (0, std::memcmp (whole.getReadPointer (ch), early.getReadPointer (ch),
                                   sizeof (float) * static_cast<size_t> (whole.getNumSamples())))
            << name << " channel " << ch;
}
} // namespace

TEST (RichBound, FallSumHoldsEverySampleAndTheEnergyOfTheRest)
{
    // Falls of every curve the model uses (power 0.6 lingers, 2.5 holds then drops), with and without a
    // delayed start; the bounds hold from any time on, up to the end given.
    struct Case
    {
        double start, tau, power;
    };
    const Case cases[] = {
        { 0.0, 0.01, 1.0 }, { 0.02, 0.003, 1.0 }, { 0.0, 0.05, 0.6 }, { 0.01, 0.08, 2.5 }, { 0.0, 0.0002, 2.5 }
    };
    constexpr size_t kEnd = 30000;
    for (const auto& c : cases)
    {
        drum::rich::FallSum sum;
        sum.add (-0.7, c.start, c.tau, c.power); // a negative level bounds by its size
        for (const size_t next : { size_t { 1000 }, size_t { 4800 }, size_t { 20000 } })
        {
            double largest = 0.0, energy = 0.0;
            for (size_t n = next; n < kEnd; ++n)
            {
                const double x = (static_cast<double> (n) / 48000.0 - c.start) / c.tau;
                const double y = 0.7 * std::exp (-std::pow (x, c.power));
                largest = std::max (largest, y);
                energy += y * y;
            }
            const double t = static_cast<double> (next) / 48000.0;
            EXPECT_GE (sum.at (t), largest) << c.tau << " " << c.power << " from " << next;
            EXPECT_GE (sum.energyRoot (next, kEnd), std::sqrt (energy)) << c.tau << " " << c.power << " from " << next;
            EXPECT_LE (sum.energyRoot (next, kEnd),
                       1.01 * 0.7 * std::sqrt (static_cast<double> (kEnd - next)) *
                           std::exp (-std::pow (std::max (0.0, t - c.start) / c.tau, c.power)))
                << "no looser than the count alone";
        }
    }

    drum::rich::FallSum late;
    late.add (1.0, 0.5, 0.01);
    EXPECT_TRUE (std::isinf (late.at (0.2))) << "nothing bounds a fall before it starts";
}

TEST (RichRoom, OutputBoundHoldsForEverySampleThatFollows)
{
    // From a state built by random input, then fed a further random input of known energy and silence
    // after it, no sample the room adds to either channel exceeds its bound: short lines with long
    // decays (feedback near 1), big rooms, dark and bright damping. The same holds for the bound a run
    // of the room's contents gives, taken from any later sample on, inside a block of the run or not;
    // without further input it is the closer of the two by far.
    struct Case
    {
        double size, decayMs, toneHz;
        double futureLevel; // of the input after the bound is taken
    };
    const Case cases[] = {
        { 1.0, 300.0, 4000.0, 0.0 },  { 0.3, 1500.0, 16000.0, 0.0 }, { 0.3, 1500.0, 1000.0, 0.5 },
        { 3.0, 1500.0, 1000.0, 1.0 }, { 3.0, 50.0, 16000.0, 1.0 },   { 0.5, 800.0, 2500.0, 0.2 },
    };
    drum::blocks::Random noise (99, simd::activeInstructionSet());
    for (const auto& c : cases)
    {
        drum::rich::Room room;
        room.prepare (c.size, c.decayMs, c.toneHz);
        for (int i = 0; i < 20000; ++i)
        {
            double left = 0.0, right = 0.0;
            room.process (noise.bipolar(), 1.0, left, &right);
        }

        std::vector<double> future (6000);
        double energy = 0.0;
        for (auto& x : future)
        {
            x = c.futureLevel * noise.bipolar();
            energy += x * x;
        }
        const double bound = room.outputBound (std::sqrt (energy));
        ASSERT_TRUE (std::isfinite (bound)) << c.size << " " << c.decayMs;
        constexpr size_t kOrigin = 1000;
        drum::rich::RoomAhead ahead;
        ahead.start (room, kOrigin);
        ASSERT_FALSE (ahead.passed (kOrigin));

        constexpr size_t kSteps = 240000;
        std::vector<double> sizes (kSteps);
        for (size_t n = 0; n < kSteps; ++n)
        {
            double left = 0.0, right = 0.0;
            room.process (n < future.size() ? future[n] : 0.0, 1.0, left, &right);
            sizes[n] = std::max (std::abs (left), std::abs (right));
        }
        for (size_t n = kSteps - 1; n-- > 0;)
            sizes[n] = std::max (sizes[n], sizes[n + 1]); // the largest from n on
        EXPECT_GT (sizes[0], 0.0);
        EXPECT_GE (bound, sizes[0]) << c.size << " " << c.decayMs << " " << c.toneHz;

        const double aheadBound = ahead.boundFrom (kOrigin, std::sqrt (energy));
        ASSERT_TRUE (std::isfinite (aheadBound));
        for (size_t n = 0; n < kSteps; n += 97)
            ASSERT_GE (ahead.boundFrom (kOrigin + n, std::sqrt (energy)), sizes[n])
                << c.size << " " << c.decayMs << " " << c.toneHz << " from " << n;
        if (c.futureLevel == 0.0)
            EXPECT_LT (aheadBound, 0.25 * bound) << c.size << " " << c.decayMs << " " << c.toneHz;
    }
}

TEST (RichRenderer, EarlyEndFinishesExactlyLikeTheWholeRender)
{
    // The bound behind the early end must hold for long and big rooms, bright and dark damping, long
    // burst trains and bodies, tails and swells, long modes, metal and rattle, hard drive, coarse grit,
    // ringing output filters, textures laid late, and mono and stereo cores alike.
    struct Setting
    {
        const char* id;
        float value;
    };
    const std::vector<std::vector<Setting>> cases = {
        {},
        { { "floor", 0.0f }, { "crackle", 0.0f } },
        { { "room", 1.0f },
          { "roomSize", 3.0f },
          { "roomDecay", 1500.0f },
          { "roomTone", 1000.0f },
          { "coreWidth", 1.0f } },
        { { "room", 1.0f },
          { "roomSize", 0.3f },
          { "roomDecay", 1500.0f },
          { "roomTone", 16000.0f },
          { "floor", 0.0f } },
        { { "bursts", 6.0f },
          { "spacing", 25.0f },
          { "jitter", 1.0f },
          { "burstDec", 10.0f },
          { "noiseDecay", 2000.0f },
          { "noiseShape", 0.0f },
          { "coreWidth", 0.4f },
          { "burstVar", 1.0f },
          { "burstRise", 24.0f } },
        { { "noiseDecay", 900.0f },
          { "noiseShape", 1.0f },
          { "tailTone", 2500.0f },
          { "tailLevel", 1.0f },
          { "tailSwell", 40.0f },
          { "coreWidth", 1.0f },
          { "seed", 4242.0f } },
        { { "m1Dec", 2000.0f },
          { "m2Dec", 1500.0f },
          { "m6Hz", 12000.0f },
          { "m6Dec", 2000.0f },
          { "metal", 1.0f },
          { "metalDec", 2000.0f },
          { "rattle", 1.0f },
          { "modeGate", 1.0f },
          { "bodyDrop", 1.0f },
          { "drop", 1.0f } },
        { { "grit", 1.0f },
          { "drive", 1.0f },
          { "lp", 1000.0f },
          { "attack", 1.0f },
          { "attackQ", 4.0f },
          { "attackDec", 20.0f } },
        { { "attackQ", 0.3f }, { "p1Q", 0.5f }, { "coreWidth", 0.0f } }, // filters whose gain has no bound here
        { { "floor", 0.7f },
          { "floorLen", 2000.0f },
          { "crackle", 150.0f },
          { "crackleLvl", 1.0f },
          { "crackleDecay", 4.0f },
          { "width", 1.0f },
          { "coreWidth", 0.0f },
          { "room", 0.0f } },
        { { "noise", 0.0f }, { "room", 0.0f }, { "grit", 0.0f }, { "floor", 0.0f }, { "crackle", 0.0f } },
    };
    for (const auto kind : kRichKinds)
        for (const int version : { 2, 3 })
            for (size_t c = 0; c < cases.size(); ++c)
            {
                auto sound = kelvotest::defaultSound (kind, version);
                for (const auto& s : cases[c])
                    setIfPresent (sound, s.id, s.value);
                expectSameFinish (sound, "kind " + std::to_string (kind) + " v" + std::to_string (version) + " case " +
                                             std::to_string (c));
            }

    const char* const recipes[] = {
        "kvdrum 2\nkind=openhat\ncoreWidth=0.3\nroom=0.4\nloudNorm=1\n",
        "kvdrum "
        "3\nkind=clap\ncoreWidth=0.5\ntailTone=2500\ntailSwell=10\nburstVar=0.5\nburstRise=9\nrattle=0.3\ngrit=0."
        "4\nmodeGate=0.7\n"
        "bodyDrop=0.6\nloudNorm=1\nseed=31337\n",
    };
    for (const char* recipe : recipes)
    {
        drum::Sound sound;
        ASSERT_TRUE (drum::fromRecipe (recipe, sound));
        expectSameFinish (sound, recipe);
    }

    const auto factory = kelvotest::sourceFolder().getChildFile ("resources/factory");
    int kits = 0;
    for (const auto& file : factory.findChildFiles (juce::File::findFiles, true, "*.kvdrum"))
    {
        drum::Sound sound;
        ASSERT_TRUE (drum::fromRecipe (file.loadFileAsString(), sound)) << file.getFullPathName();
        if (sound.version < 2 || sound.kind == drum::kKick || sound.kind == drum::kFm)
            continue;
        expectSameFinish (sound, file.getFileName().toStdString());
        ++kits;
    }
    EXPECT_GT (kits, 0) << "the factory kit holds rich sounds";
}

TEST (RichRenderer, ModelStopsEarlyOnceItsTailIsProvenOver)
{
    // Every kind at its defaults, with and without the room, stops well inside 2.5 s; a filter whose
    // gain has no bound keeps the render whole.
    for (const auto kind : kRichKinds)
    {
        for (const float room : { 0.0f, 0.5f })
        {
            auto sound = kelvotest::defaultSound (kind, 3);
            kelvotest::setValue (sound, "room", room);
            kelvotest::setValue (sound, "floor", 0.0f);
            kelvotest::setValue (sound, "crackle", 0.0f);
            size_t made = 0;
            drum::renderRich (sound, 48000.0, drum::RichLength::audible, &made);
            EXPECT_LT (made, drum::blocks::kModelLength / 2) << kind << " room " << room;
        }

        auto unbounded = kelvotest::defaultSound (kind, 3);
        kelvotest::setValue (unbounded, "attackQ", 0.3f);
        kelvotest::setValue (unbounded, "floor", 0.0f);
        kelvotest::setValue (unbounded, "crackle", 0.0f);
        size_t made = 0;
        drum::renderRich (unbounded, 48000.0, drum::RichLength::audible, &made);
        EXPECT_EQ (made, drum::blocks::kModelLength) << kind;
    }
}

TEST (RichRenderer, EarlyEndHoldsForRecipesDrawnAcrossEveryRange)
{
    // Every row drawn anywhere in its range (by ratio for the logarithmic ones), the texture window
    // short so that the model's own bound decides where it ends. KELVO_RICH_RECIPES draws more.
    drum::blocks::Random draw (20261216u, simd::activeInstructionSet());
    const int kRecipes = std::getenv ("KELVO_RICH_RECIPES") != nullptr ? std::atoi (std::getenv ("KELVO_RICH_RECIPES"))
                                                                       : 6;
    int stoppedEarly = 0;
    for (int r = 0; r < kRecipes; ++r)
        for (const auto kind : kRichKinds)
        {
            const int version = r % 2 == 0 ? 3 : 2;
            auto sound = kelvotest::defaultSound (kind, version);
            const auto& schema = drum::specs (kind, version);
            for (size_t row = 0; row < schema.size(); ++row)
            {
                const auto& spec = schema[row];
                const double u = draw.uniform();
                sound.values[row] = spec.log && spec.lo > 0.0f
                                        ? static_cast<float> (spec.lo * std::pow (spec.hi / spec.lo, u))
                                        : static_cast<float> (spec.lo + (spec.hi - spec.lo) * u);
            }
            setIfPresent (sound, "floorLen", 30.0f + 200.0f * static_cast<float> (draw.uniform()));
            expectSameFinish (sound, "recipe " + std::to_string (r) + " kind " + std::to_string (kind));
            size_t made = 0;
            drum::renderRich (sound, 48000.0, drum::RichLength::audible, &made);
            stoppedEarly += made < drum::blocks::kModelLength ? 1 : 0;
        }
    EXPECT_GT (stoppedEarly, 0) << "the drawn recipes must reach the early end for it to be tested";
}
