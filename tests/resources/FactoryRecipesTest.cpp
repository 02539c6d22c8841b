/*
 * Checks the drum recipes in the source tree against what a factory sound of each kind has to be.
 * kitSounds() parses the folder tree afresh for each test, so the tests share no state and can run
 * in any order. Two tests look at where a recipe lives and how it is written. The last renders
 * each one, hands the first channel to the measuring helpers and compares the figures with bounds
 * picked by kind; times are reckoned at 48 samples per millisecond.
 */
#include "samples/SampleBank.h"
#include "synthesis/Biquad.h"
#include "synthesis/DrumRecipe.h"
#include "synthesis/DrumRender.h"
#include "synthesis/Finishing.h"
#include "support/BuildPaths.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
juce::File kitFolder() { return kelvotest::sourceFolder().getChildFile ("resources/factory"); }

// Keeps the raw text beside the parsed sound, because one test writes the sound out again and
// compares the result with that text.
struct KitSound
{
    juce::File file;
    juce::String text;
    drum::Sound sound;
};

std::vector<KitSound> kitSounds()
{
    std::vector<KitSound> sounds;
    for (const auto& file : kitFolder().findChildFiles (juce::File::findFiles, true, "*.kvdrum"))
    {
        KitSound k;
        k.file = file;
        k.text = file.loadFileAsString();
        // A recipe that fails to parse marks the running test as failed but is still added to the
        // list. A fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE (drum::fromRecipe (k.text, k.sound)) << file.getFullPathName();
        sounds.push_back (k);
    }
    return sounds;
}

// The time in ms after which every 1 ms window stays below `db` relative to the sound's peak.
double fallTimeMs (const std::vector<double>& x, double db)
{
    double peak = 0.0;
    for (const double v : x)
        peak = std::max (peak, std::abs (v));
    // At -60 dB the factor is 0.001, so a peak of 0.5 gives a threshold of 0.0005. Single samples
    // are compared, and the last one that reaches the threshold sets the time: index 4800 gives
    // 100 ms.
    const double threshold = peak * std::pow (10.0, db / 20.0);
    size_t last = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) >= threshold)
            last = i;
    return static_cast<double> (last) / 48.0;
}

// The share of the energy in the first `ms` that lies above `hz` (a fourth-order high-pass).
double shareAbove (const std::vector<double>& x, double hz, double ms)
{
    drum::Biquad a, b;
    drum::designBiquad (a, drum::BiquadShape::highPass, hz, 1.4142, 48000.0);
    // Copied before any sample has run, so both stages start alike and then keep their own
    // histories as the signal passes through them in series.
    b = a;
    double all = 0.0, high = 0.0;
    for (size_t i = 0; i < std::min (x.size(), kelvotest::sampleAt (ms)); ++i)
    {
        const double y = b.process (a.process (x[i]));
        all += x[i] * x[i];
        high += y * y;
    }
    return high / all;
}

// Attacks in the first 60 ms: 1 ms windows whose level rises more than 3 dB out of a dip.
int attacksIn60Ms (const std::vector<double>& x)
{
    // Starts at one for the opening strike, which has no dip before it.
    int attacks = 1;
    bool dip = false;
    double peak = -1e9, trough = 1e9;
    for (int w = 0; w < 60; ++w)
    {
        // The tiny addend keeps the logarithm finite in a silent window, which then reads -240 dB.
        const double level = 20.0 * std::log10 (kelvotest::rmsBetween (x, w, w + 1.0) + 1e-12);
        // Take levels of -10, -14, -20 and -16 dB: -14 lies more than 3 dB under the peak and
        // opens a dip, -20 becomes its trough, and -16 is more than 3 dB above that, so it counts
        // as an attack.
        if (dip)
        {
            trough = std::min (level, trough);
            if (level > trough + 3.0)
            {
                ++attacks;
                dip = false;
                // The next dip is measured from this strike, not from an earlier and louder one.
                peak = level;
            }
        }
        else
        {
            peak = std::max (level, peak);
            if (level < peak - 3.0)
            {
                dip = true;
                trough = level;
            }
        }
    }
    return attacks;
}

TEST (FactoryRecipes, EveryTrackKindHasRecipesInItsFolder)
{
    std::map<juce::String, int> perFolder;
    for (const auto& k : kitSounds())
    {
        const auto folder = k.file.getParentDirectory().getFileName();
        EXPECT_EQ (folder, drum::kindName (k.sound.kind)) << k.file.getFullPathName();
        EXPECT_EQ (k.sound.name, k.file.getFileNameWithoutExtension());
        ++perFolder[folder];
    }
    // Indexing the map adds a zero for a folder without recipes, so a kind that has none fails the
    // comparison.
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_GE (perFolder[SampleBank::factoryFolder (slot).getFileName()], 1) << slot;
}

TEST (FactoryRecipes, RecipesAreSavedInTheirNormalFormAndAreValidFactorySounds)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& k : kitSounds())
    {
        // Line feeds become CRLF before the comparison, so a recipe file saved with bare line
        // feeds fails, as does any other difference in the text.
        EXPECT_EQ (k.text, drum::toRecipe (k.sound).replace ("\n", "\r\n")) << k.file.getFileName();
        EXPECT_TRUE (SampleBank::isValid (k.file, formats)) << k.file.getFileName();
        EXPECT_EQ (k.sound.version, drum::limitVersion (k.sound.kind, k.sound.version));
    }
}

TEST (FactoryRecipes, EachSoundMeasuresLikeItsKind)
{
    for (const auto& k : kitSounds())
    {
        const auto buffer = drum::render (k.sound);
        const auto name = k.file.getFileName();
        // Fatal, because the measures below mean nothing on an empty or non-finite render; the
        // sounds after it then go unmeasured.
        ASSERT_GT (buffer.getNumSamples(), 0) << name;
        ASSERT_TRUE (kelvotest::allFinite (buffer)) << name;
        const auto x = kelvotest::channel (buffer, 0);
        const double length = buffer.getNumSamples() / 48.0;

        switch (k.sound.kind)
        {
            case drum::kKick:
                EXPECT_LT (shareAbove (x, 250.0, 200.0), 0.05) << name << ": a kick's weight sits low";
                EXPECT_GT (length, 300.0) << name;
                break;
            case drum::kSnare:
                EXPECT_GT (shareAbove (x, 1500.0, 100.0), 0.01) << name << ": snare noise";
                EXPECT_LT (fallTimeMs (x, -60.0), 400.0) << name;
                break;
            case drum::kClap:
                EXPECT_GE (attacksIn60Ms (x), 3) << name << ": several hand claps";
                EXPECT_GT (fallTimeMs (x, -40.0), 150.0) << name << ": then a tail";
                EXPECT_NEAR (drum::loudnessDb (buffer), -18.0, 0.5) << name;
                break;
            case drum::kClosedHat:
                EXPECT_LT (fallTimeMs (x, -60.0), 80.0) << name;
                // The 85 ms span outlasts the 80 ms fall allowed above, so it takes in the hat's
                // whole audible ring.
                EXPECT_GT (shareAbove (x, 6000.0, 85.0), 0.75) << name << ": bright";
                EXPECT_NEAR (drum::loudnessDb (buffer), -16.0, 0.5) << name;
                break;
            case drum::kOpenHat:
                EXPECT_GT (fallTimeMs (x, -60.0), 300.0) << name;
                EXPECT_LT (fallTimeMs (x, -60.0), 600.0) << name;
                EXPECT_GT (shareAbove (x, 6000.0, 85.0), 0.75) << name << ": bright";
                EXPECT_NEAR (drum::loudnessDb (buffer), -11.0, 0.5) << name;
                break;
            case drum::kFm:
                // getMagnitude takes the highest absolute sample over all channels, so this pins
                // the peak itself, at about 0.3548, and not a loudness.
                EXPECT_NEAR (buffer.getMagnitude (0, buffer.getNumSamples()), 0.8912509f * 0.39810717f, 1e-6f) << name;
                break;
            default:
                ADD_FAILURE() << name;
        }
    }
}
} // namespace
