// Golden hashes of finished renders: any change to what a recipe sounds like, down to the last bit of
// one sample, shows here. The hashes hold for this toolchain and its maths library (the renders are
// repeatable, not portable bit for bit).
//
// To regenerate after an intended change: run
//     KELVO_PRINT_GOLDEN=1 build/<dir>/tests/kelvo-engine-tests --gtest_filter='DrumGolden.*'
// which prints the whole table instead of checking it, paste it over kGolden below, and say in the
// commit why the sound changed (for a speed-up: that the largest difference is rounding only).
#include "synthesis/DrumRecipe.h"
#include "synthesis/DrumRender.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
struct Golden
{
    const char* recipe; // a recipe text, or "kit:" and a factory kit file below resources/factory
    uint64_t hash;
};

const Golden kGolden[] = {
    { "kit:Kick/01 Punch Kick.kvdrum", 0xf68742a25fd90be5ull },
    { "kit:Kick/02 Long Kick.kvdrum", 0x988ac6814a571caaull },
    { "kit:Kick/03 Dirty Kick.kvdrum", 0x14502f36568aefacull },
    { "kit:Snare/01 Snare.kvdrum", 0x638481a8a6f547d1ull },
    { "kit:Clap/01 Clap.kvdrum", 0x7e8c229fd503d28full },
    { "kit:Closed hh/01 Closed Hat.kvdrum", 0x8e8fd409f1dc7abdull },
    { "kit:Open hh/01 Open Hat.kvdrum", 0xc28939fd482bfe43ull },
    { "kit:FM/01 FM Tom.kvdrum", 0x44646e45d757305eull },
    { "kvdrum 3\nkind=kick\nfloor=0.6\ncrackle=80\ncrackleLvl=0.7\nwidth=0.5\nseed=77\ngrit=0.3\n",
      0xedd22560d3923f0cull },
    { "kvdrum 1\nkind=snare\ncoreWidth=0.6\nfloor=0.5\nwidth=0.4\ncrackle=20\nseed=5\ngrit=0.1\n",
      0xdcd61f42e592a7a3ull },
    { "kvdrum 1\nkind=openhat\ncoreWidth=0.8\ndrive=0.7\ncrackle=25\nseed=12\n", 0xb9a3ff80bb79e47dull },
    { "kvdrum 1\nkind=clap\nbursts=5\njitter=0.8\ncoreWidth=0.7\nseed=9\n", 0x811ba1e4354a3126ull },
    { "kvdrum 1\nkind=closedhat\nclick=0.6\ndrive=0.5\n", 0x3458228ba9160dffull },
    { "kvdrum 2\nkind=openhat\ncoreWidth=0.3\nroom=0.4\nloudNorm=1\n", 0x9a45d74e295c86daull },
    { "kvdrum "
      "3\nkind=clap\ncoreWidth=0.5\ntailTone=2500\ntailSwell=10\nburstVar=0.5\nburstRise=9\nrattle=0.3\ngrit=0."
      "4\nmodeGate=0.7\nbodyDrop=0.6\nloudNorm=1\nseed=31337\n",
      0x801d6740bb874757ull },
    { "kvdrum "
      "1\nkind=fm\nalgo=1\nfeedback=0.5\nclick=0.4\ndrive=0.6\ncoreWidth=0.8\nfloor=0.3\ncrackle=30\nwidth=0.6\nseed="
      "2\n",
      0x9d963ee87c2b85e0ull },
};

juce::String recipeText (const char* recipe)
{
    if (std::strncmp (recipe, "kit:", 4) != 0)
        return recipe;
    return kelvotest::sourceFolder().getChildFile ("resources/factory").getChildFile (recipe + 4).loadFileAsString();
}

// A recipe as it is written in kGolden, for the printed table.
std::string literal (const char* recipe)
{
    std::string out = "\"";
    for (const char* c = recipe; *c != 0; ++c)
        out += *c == '\n' ? std::string ("\\n") : std::string (1, *c);
    return out + "\"";
}

// FNV-1a over the channel count, the sample count and every sample's bits, channel by channel.
uint64_t hashOf (const juce::AudioBuffer<float>& buffer)
{
    uint64_t h = 0xcbf29ce484222325ull;
    const auto add = [&h] (uint32_t word)
    {
        for (int byte = 0; byte < 4; ++byte)
        {
            h ^= (word >> (8 * byte)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    };
    add (static_cast<uint32_t> (buffer.getNumChannels()));
    add (static_cast<uint32_t> (buffer.getNumSamples()));
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            uint32_t bits = 0;
            const float x = buffer.getSample (ch, i);
            std::memcpy (&bits, &x, sizeof (bits));
            add (bits);
        }
    }
    return h;
}

TEST (DrumGolden, RendersMatchTheirRecordedHashes)
{
    const bool print = std::getenv ("KELVO_PRINT_GOLDEN") != nullptr;
    for (const auto& g : kGolden)
    {
        drum::Sound sound;
        ASSERT_TRUE (drum::fromRecipe (recipeText (g.recipe), sound)) << g.recipe;
        const auto hash = hashOf (drum::render (sound));
        if (print)
            std::printf ("    { %s, 0x%016" PRIx64 "ull },\n", literal (g.recipe).c_str(), hash);
        else
            EXPECT_EQ (hash, g.hash) << g.recipe << std::hex << "\n  renders to 0x" << hash;
    }
    if (print)
        GTEST_SKIP() << "printed the hashes instead of checking them";
}
} // namespace
