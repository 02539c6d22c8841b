/*
 * Follows recipe text from parsing to a playable slot. The first tests call SampleBank directly
 * and compare its audio and FM gain with the drum renderer's own output. The file tests then write
 * recipes into a sandboxed home folder and decode or validate them. The last group builds a whole
 * processor, waits for its loader to settle and checks the buffers that the slots hand out, again
 * against the direct render.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "samples/SampleBank.h"
#include "synthesis/DrumRecipe.h"
#include "synthesis/DrumRender.h"
#include "synthesis/FMVoice.h"
#include "synthesis/Retiming.h"
#include "support/AudioFiles.h"
#include "support/Sandbox.h"
#include "support/SignalMeasures.h"

using Status = KelvoProcessor::SampleStatus;

namespace
{
const juce::String kSnareRecipe = "kvdrum 1\nkind=snare\nname=Test Snare\ntone=190\nnoise=0.6\ncoreWidth=0.4\n";
// With click, sub, noise, grit and drive at 0, the swept tone is what remains. It falls from 300
// to 60 Hz, and the pitch test relies on it having settled at 60 in the span it measures.
const juce::String kKickRecipe =
    "kvdrum 2\nkind=kick\nname=Test Kick\nstart=300\nend=60\nsweep=20\ndecay=400\nshape=1\n"
    "click=0\nsub=0\nnoise=0\ngrit=0\ndrive=0\ntone=18000\n";
const juce::String kFmRecipe =
    "kvdrum 1\nkind=fm\nname=Test FM\npitch=180\ndecay=300\nclick=0.3\ncoreWidth=0.5\nseed=12\n";

// The reference render, made without SampleBank. A recipe that fails to parse is reported here,
// but the render still goes ahead with whatever the sound then holds.
juce::AudioBuffer<float> direct (const juce::String& text)
{
    drum::Sound sound;
    EXPECT_TRUE (drum::fromRecipe (text, sound));
    return drum::render (sound);
}

// Finds the largest absolute sample over both channels before any gain is applied. The pitch shift
// is fixed at 0, so the stretch is the one thing that varies. Multiplying the result by a buffer's
// fmGain gives the level at which the voice peaks.
double rawFmPeak (const juce::String& text, double stretch)
{
    drum::Sound sound;
    drum::fromRecipe (text, sound);
    std::vector<double> left, right;
    drum::renderFMRaw (drum::retimed (sound, stretch, 0.0), 48000.0, left, right);
    double peak = 0.0;
    for (const auto* channel : { &left, &right })
        for (const double x : *channel)
            peak = std::max (peak, std::abs (x));
    return peak;
}

TEST (RecipeRendering, RendersTheRecipeStretchedAndPitchedAtFortyEightKilohertz)
{
    const auto plain = SampleBank::renderRecipe (kKickRecipe, 1.0, 0.0);
    EXPECT_TRUE (kelvotest::sameSamples (plain, direct (kKickRecipe)));

    // The doubled stretch is only required to pass one and a half times the plain length, so the
    // exact tail is left free.
    const auto longer = SampleBank::renderRecipe (kKickRecipe, 2.0, 0.0);
    EXPECT_GT (longer.getNumSamples(), plain.getNumSamples() * 3 / 2);

    // Twelve semitones double the frequency, so the settled 60 Hz becomes 120 Hz, and the
    // tolerance doubles with it.
    const auto octaveUp = SampleBank::renderRecipe (kKickRecipe, 1.0, 12.0);
    const double low = kelvotest::frequencyBetween (kelvotest::channel (plain, 0), 150.0, 250.0);
    const double high = kelvotest::frequencyBetween (kelvotest::channel (octaveUp, 0), 150.0, 250.0);
    EXPECT_NEAR (low, 60.0, 1.0);
    EXPECT_NEAR (high, 120.0, 2.0);

    // A recipe that cannot be rendered comes back as a buffer without channels. The three cases
    // are empty text, text without a header, and a good header with an unknown kind.
    for (const char* bad : { "", "not a recipe", "kvdrum 3\nkind=gong\n" })
        EXPECT_EQ (SampleBank::renderRecipe (bad, 1.0, 0.0).getNumChannels(), 0) << bad;
}

TEST (RecipeRendering, FmRecipesGetTheirPatchAndAGainThatPutsThePeakNineDecibelsDown)
{
    for (const double stretch : { 1.0, 1.5 })
    {
        KelvoProcessor::SampleBuffer buffer;
        SampleBank::attachFM (buffer, kFmRecipe, stretch);
        EXPECT_TRUE (buffer.hasFM);
        EXPECT_TRUE (buffer.fm.valid);
        // The recipe gives the decay as 300 and the patch holds 0.3, so it is divided by 1000
        // before the stretch applies. At 1.5 the patch holds 0.45.
        EXPECT_NEAR (buffer.fm.decay, 0.3 * stretch, 1e-6) << "stretched";
        EXPECT_NEAR (buffer.fm.pitch, 180.0, 1e-4) << "never pitched";
        // The two factors are -1 dB and -8 dB and multiply to about 0.355, which is -9 dB. The
        // gain must follow the raw peak at the same stretch, so the peak is measured anew for each
        // one.
        EXPECT_NEAR (buffer.fmGain * rawFmPeak (kFmRecipe, stretch), 0.8912509381337456 * 0.3981071705534972, 1e-9);
    }

    // A snare and unreadable text must leave the buffer's FM fields at their defaults. The third
    // recipe names only its kind, which is enough to count as FM.
    for (const auto& other : { kSnareRecipe, juce::String ("not a recipe"), juce::String ("kvdrum 1\nkind=fm\n") })
    {
        KelvoProcessor::SampleBuffer buffer;
        SampleBank::attachFM (buffer, other, 1.0);
        const bool fm = other.contains ("kind=fm");
        EXPECT_EQ (buffer.hasFM, fm) << other;
        if (! fm)
            EXPECT_EQ (buffer.fmGain, 1.0) << other;
    }
}

// Empties the sandboxed home before and after each test, so no recipe file carries over from one
// test to the next.
class RecipeSoundFiles : public ::testing::Test
{
protected:
    void SetUp() override { kelvotest::Sandbox::clearHome(); }
    void TearDown() override { kelvotest::Sandbox::clearHome(); }
    // Line ends are turned into carriage return plus line feed, so the tests using these files
    // also prove that the parser copes with them.
    static juce::File write (const juce::String& name, const juce::String& text)
    {
        const auto file = kelvotest::Sandbox::home().getChildFile ("recipes").getChildFile (name);
        kelvotest::writeText (file, text.replace ("\n", "\r\n"));
        return file;
    }
};

TEST_F (RecipeSoundFiles, DecodeRendersRecipeSoundFilesWhateverTheCaseOfTheirExtension)
{
    for (const char* name : { "snare.kvdrum", "SNARE.KVDRUM", "Snare.KvDrum" })
    {
        const auto file = write (name, kSnareRecipe);
        const auto d = SampleBank::decode (file, -1.0);
        EXPECT_TRUE (d.title.isEmpty()) << name << ": " << d.title;
        EXPECT_EQ (d.sampleRate, 48000.0) << name;
        // Compared with the text read back from disk rather than with kSnareRecipe, because
        // write() changed the line ends.
        EXPECT_EQ (d.recipe, file.loadFileAsString()) << name;
        EXPECT_TRUE (kelvotest::sameSamples (d.audio, direct (kSnareRecipe))) << name;
        EXPECT_EQ (d.audio.getNumChannels(), 2) << name;
    }
}

TEST_F (RecipeSoundFiles, RecipesThatParseAreValidFactorySounds)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // A valid file needs the right extension in any case, a header and a known kind. Good text
    // under a .txt name therefore fails, while a recipe with nothing but a header and a kind
    // passes.
    const struct
    {
        const char* name;
        juce::String text;
        bool valid;
    } cases[] = {
        { "good.kvdrum", kSnareRecipe, true },
        { "CAPS.KVDRUM", kFmRecipe, true },
        { "header only kind.kvdrum", "kvdrum 3\nkind=clap\n", true },
        { "no header.kvdrum", "kind=clap\n", false },
        { "unknown kind.kvdrum", "kvdrum 3\nkind=cowbell\n", false },
        { "recipe.txt", kSnareRecipe, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SampleBank::isValid (write (c.name, c.text), formats), c.valid) << c.name;

    // The text opens with a proper header and kind, so it is the 5 MiB of filler behind them that
    // gets the file refused.
    const auto huge = write ("huge.kvdrum",
                             "kvdrum 3\nkind=kick\n" + juce::String::repeatedString ("x", 5 * 1024 * 1024));
    EXPECT_FALSE (SampleBank::isValid (huge, formats)) << "bigger than any recipe";
}

// Processors whose loader serves recipe requests: these tests drive the loader thread.
class RecipeSlotThreads : public ::testing::Test
{
protected:
    void SetUp() override { kelvotest::Sandbox::clearHome(); }
    void TearDown() override
    {
        // The processor goes first, so its loader is gone before the files it may be reading are
        // deleted.
        processor.reset();
        kelvotest::Sandbox::clearHome();
    }
    std::unique_ptr<KelvoProcessor> processor;
};

TEST_F (RecipeSlotThreads, RecipeSoundFilesAndRecipeReferencesLoadReadyAtFortyEightKilohertz)
{
    processor = std::make_unique<KelvoProcessor>();
    // Loading begun by the constructor has to settle before the slots are changed, or it could mix
    // with the requests below.
    ASSERT_TRUE (processor->slots.samplesSettled.wait (10000));

    const auto file = kelvotest::Sandbox::home().getChildFile ("k.KVDRUM");
    // Written without write(), so the line ends stay as they are and the buffer's recipe can be
    // compared with kKickRecipe itself.
    kelvotest::writeText (file, kKickRecipe);
    SampleRef fromFile;
    fromFile.path = file.getFullPathName();
    SampleRef fromText;
    fromText.recipe = kFmRecipe;
    processor->setSlotSample (0, fromFile, false);
    processor->setSlotSample (5, fromText, false);
    ASSERT_TRUE (processor->slots.samplesSettled.wait (10000));

    const struct
    {
        int slot;
        juce::String recipe;
        bool fm;
    } cases[] = { { 0, kKickRecipe, false }, { 5, kFmRecipe, true } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (processor->slots.getSlotStatus (c.slot), Status::ready) << c.slot;
        const auto buffer = processor->slots.getPlayableBuffer (c.slot);
        ASSERT_NE (buffer, nullptr) << c.slot;
        EXPECT_EQ (buffer->sampleRate, 48000.0);
        EXPECT_EQ (buffer->recipe, c.recipe);
        EXPECT_TRUE (kelvotest::sameSamples (buffer->audio, direct (c.recipe))) << c.slot;
        EXPECT_EQ (buffer->numSamples, buffer->audio.getNumSamples());
        EXPECT_EQ (buffer->hasFM, c.fm) << c.slot;
        // The slot's stretch was left alone, so the raw peak is taken at a stretch of 1.
        if (c.fm)
            EXPECT_NEAR (buffer->fmGain * rawFmPeak (c.recipe, 1.0), 0.8912509381337456 * 0.3981071705534972, 1e-9);
    }
}

TEST_F (RecipeSlotThreads, AFactoryRecipeLoadsIntoItsSlot)
{
    // The factory files must be in place before the processor is built, since the test makes no
    // request of its own and relies on the loading at startup.
    for (int slot : { 1, 3 })
        kelvotest::writeText (SampleBank::factoryFolder (slot).getChildFile ("a.kvdrum"),
                              kSnareRecipe.replace ("\n", "\r\n"));
    kelvotest::writeText (SampleBank::factoryFolder (4).getChildFile ("a.kvdrum"), "not a recipe");

    processor = std::make_unique<KelvoProcessor>();
    ASSERT_TRUE (processor->slots.samplesSettled.wait (10000));
    for (int slot : { 1, 3 })
    {
        EXPECT_EQ (processor->slots.getSlotStatus (slot), Status::ready) << slot;
        EXPECT_EQ (processor->slots.getSlotRef (slot).rel,
                   "Factory Sounds/" + SampleBank::factoryFolder (slot).getFileName() + "/a.kvdrum");
        const auto buffer = processor->slots.getPlayableBuffer (slot);
        ASSERT_NE (buffer, nullptr);
        EXPECT_TRUE (kelvotest::sameSamples (buffer->audio, direct (kSnareRecipe))) << slot;
    }
    EXPECT_EQ (processor->slots.getSlotStatus (4), Status::empty) << "an invalid factory file is passed over";
}
} // namespace
