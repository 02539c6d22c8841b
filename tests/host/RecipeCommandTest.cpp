/*
 * Runs the recipe command on short recipe texts and on factory recipes, and checks its status,
 * messages, printed text and WAV files. Status 2 stands for a recipe or command line it refuses,
 * status 1 for a recipe that parses but renders to silence. The printed form is compared with what
 * drum::fromRecipe and drum::toRecipe make of the same text. Rendered files are read back for
 * rate, channels, length and peak.
 */
#include "synthesis/DrumRecipe.h"

#include "support/AudioFiles.h"
#include "support/BuildPaths.h"
#include "support/HostRun.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

namespace
{
using kelvotest::HostOutput;
using kelvotest::writeText;

const kelvotest::HostCommand runRecipe { "recipe" };

juce::File cliFile (const juce::String& name) { return kelvotest::tempFile ("cli").getChildFile (name); }

TEST (RecipeCommand, MalformedRecipesFailWithOneLineAndStatusTwo)
{
    // In order: no text, no header, a header in capitals, an unknown kind, and a blank line before
    // the header. The header is thus strict in case and position, although keys may be in
    // capitals, as the messy recipe below shows.
    const char* const texts[] = { "", "hello\n", "KVDRUM 1\nkind=kick\n", "kvdrum 1\nkind=drum\n",
                                  "\nkvdrum 1\nkind=fm\n" };
    int n = 0;
    for (const char* text : texts)
    {
        const auto file = writeText (cliFile ("bad" + juce::String (n++) + ".kvdrum"), text);
        const auto run = runRecipe ({ file.getFullPathName(), "--print" }, HostOutput::standardError);
        EXPECT_EQ (run.exitCode, 2) << text;
        // The message must end in a line break, and once that is trimmed no other may remain:
        // together, exactly one line.
        EXPECT_TRUE (run.output.endsWith ("\n")) << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
        EXPECT_TRUE (run.output.contains ("not a drum recipe")) << run.output;
    }
}

TEST (RecipeCommand, BadCommandLinesFailWithStatusTwo)
{
    // This recipe is valid, so the cases that use it can fail only through the other words on the
    // line.
    const auto good = writeText (cliFile ("good.kvdrum"), "kvdrum 1\nkind=fm\n");
    // No recipe, a missing file, an unknown option, -o without its value, and two recipes.
    const juce::StringArray lines[] = {
        {},
        { kelvotest::tempFile ("missing.kvdrum").getFullPathName() },
        { good.getFullPathName(), "--loud" },
        { good.getFullPathName(), "-o" },
        { good.getFullPathName(), good.getFullPathName() },
    };
    for (const auto& words : lines)
    {
        const auto run = runRecipe (words, HostOutput::standardError);
        EXPECT_EQ (run.exitCode, 2) << words.joinIntoString (" ");
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
        EXPECT_TRUE (run.output.isNotEmpty());
    }
}

TEST (RecipeCommand, HelpExplainsTheOptions)
{
    const auto run = runRecipe ({ "--help" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("--print"));
    EXPECT_TRUE (run.output.contains ("-o"));
}

TEST (RecipeCommand, PrintWritesTheNormalForm)
{
    // Mixes what the reader has to tolerate: spaces around the header and name, CRLF line ends,
    // keys in capitals, a value out of range, a word in place of a number and a line without '='.
    const juce::String messy =
        "  kvdrum 7 \r\nKIND=kick\r\nname =  Messy Kick  \r\nDECAY=99999\r\nclick=abc\r\nstart=123.45678\r\nnoise\r\n";
    const auto file = writeText (cliFile ("messy.kvdrum"), messy);
    const auto run = runRecipe ({ file.getFullPathName(), "--print" });
    ASSERT_EQ (run.exitCode, 0);

    drum::Sound sound;
    ASSERT_TRUE (drum::fromRecipe (messy, sound));
    EXPECT_EQ (run.output, drum::toRecipe (sound));
    // The version comes out as 3 although 7 went in, and 123.45678 is rounded to four decimals as
    // 123.4568.
    EXPECT_TRUE (run.output.startsWith ("kvdrum 3\nkind=kick\nname=Messy Kick\nstart=123.4568\n"));
    // 99999 is brought down to the upper limit of 2000, and the unreadable "abc" for click becomes
    // 0; neither makes the recipe fail.
    EXPECT_TRUE (run.output.contains ("\ndecay=2000.0000\n"));
    EXPECT_TRUE (run.output.contains ("\nclick=0.0000\n"));
}

TEST (RecipeCommand, RendersFmRecipesToWavFiles)
{
    struct Case
    {
        const char* width;
        int channels;
    };
    // A core width of 0 renders to one channel, a width above it to two.
    for (const auto& c : { Case { "0", 1 }, Case { "0.6", 2 } })
    {
        const auto recipe = writeText (cliFile ("tone.kvdrum"),
                                       juce::String ("kvdrum 1\nkind=fm\npitch=180\ndecay=300\nclick=0.2\ncoreWidth=") +
                                           c.width + "\n");
        const auto out = cliFile ("tone.wav");
        // Puts something in the way that is no WAV file, so the checks below pass only if the
        // render replaces it.
        out.replaceWithText ("stale");

        const auto run = runRecipe ({ recipe.getFullPathName(), "-o", out.getFullPathName() },
                                    HostOutput::standardError);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto wav = kelvotest::readWav (out);
        EXPECT_EQ (wav.sampleRate, 48000.0);
        EXPECT_EQ (wav.audio.getNumChannels(), c.channels);
        // At most the voice's length of 0.41 s, and the peak 8 dB below -1 dBFS.
        EXPECT_GT (wav.audio.getNumSamples(), 4800);
        // 0.41 s at 48,000 samples a second are 19,680 samples; the lower bound of 4,800 is 0.1 s.
        EXPECT_LE (wav.audio.getNumSamples(), 19680);
        // The factors are 10^(-1/20) and 10^(-8/20); their product, about 0.3548, is -9 dBFS.
        EXPECT_NEAR (wav.audio.getMagnitude (0, wav.audio.getNumSamples()), 0.8912509f * 0.39810717f, 1e-6f);

        // The second render writes to the same path, so the bytes of the first have to be in
        // memory before it runs.
        juce::MemoryBlock first, second;
        ASSERT_TRUE (out.loadFileAsData (first));
        ASSERT_EQ (runRecipe ({ recipe.getFullPathName(), "-o", out.getFullPathName() }).exitCode, 0);
        ASSERT_TRUE (out.loadFileAsData (second));
        EXPECT_EQ (first, second) << "renders repeat bit for bit";
    }
}

// Covers the drum kinds and the recipe versions 1 to 3, in mono and stereo, with a table of the
// channels and peak each one should have.
TEST (RecipeCommand, RendersEveryKindPeakingAtMinusOneDecibelOrItsOwnLevel)
{
    const auto kit = kelvotest::sourceFolder().getChildFile ("resources/factory");
    struct Case
    {
        juce::File recipe;
        int channels;
        float peak; // 0: normalised to its loudness, at most -1 dBFS
    };
    const Case cases[] = {
        { kit.getChildFile ("Kick/03 Dirty Kick.kvdrum"), 1, 0.8912509f }, // first generation
        { kit.getChildFile ("Kick/01 Punch Kick.kvdrum"), 1, 0.8912509f }, // second
        { kit.getChildFile ("Kick/02 Long Kick.kvdrum"), 2, 0.8912509f },  // third, with width
        { kit.getChildFile ("Snare/01 Snare.kvdrum"), 2, 0.8912509f },
        { kit.getChildFile ("FM/01 FM Tom.kvdrum"), 2, 0.8912509f * 0.39810717f },
        { kit.getChildFile ("Closed hh/01 Closed Hat.kvdrum"), 2, 0.0f },
        { writeText (cliFile ("clap1.kvdrum"), "kvdrum 1\nkind=clap\nbursts=4\n"), 1, 0.8912509f },
        { writeText (cliFile ("hat1.kvdrum"), "kvdrum 1\nkind=openhat\ncoreWidth=0.5\n"), 2, 0.8912509f },
        { writeText (cliFile ("snare2.kvdrum"), "kvdrum 2\nkind=snare\ncoreWidth=0\n"), 1, 0.8912509f },
    };
    for (const auto& c : cases)
    {
        const auto out = cliFile ("out.wav");
        const auto run = runRecipe ({ c.recipe.getFullPathName(), "-o", out.getFullPathName() },
                                    HostOutput::standardError);
        ASSERT_EQ (run.exitCode, 0) << c.recipe.getFileName() << ": " << run.output;

        const auto wav = kelvotest::readWav (out);
        EXPECT_EQ (wav.sampleRate, 48000.0);
        EXPECT_EQ (wav.audio.getNumChannels(), c.channels) << c.recipe.getFileName();
        EXPECT_GT (wav.audio.getNumSamples(), 0);
        // 120,000 samples are 2.5 s at 48 kHz.
        EXPECT_LE (wav.audio.getNumSamples(), 120000) << c.recipe.getFileName();
        // Comparisons with NaN are false, so a peak measurement alone need not reveal one; each
        // sample is tested on its own.
        bool finite = true;
        for (int ch = 0; ch < wav.audio.getNumChannels(); ++ch)
            for (int i = 0; i < wav.audio.getNumSamples(); ++i)
                finite = finite && std::isfinite (wav.audio.getSample (ch, i));
        EXPECT_TRUE (finite) << c.recipe.getFileName();

        const float peak = wav.audio.getMagnitude (0, wav.audio.getNumSamples());
        // A peak of 0 in the table means there is no exact value to meet, only the ceiling of -1
        // dBFS.
        if (c.peak > 0.0f)
            EXPECT_NEAR (peak, c.peak, 1e-6f) << c.recipe.getFileName();
        else
            EXPECT_LE (peak, 0.8912509f) << c.recipe.getFileName();
    }
}

TEST (RecipeCommand, ARecipeThatRendersToSilenceFailsWithStatusOne)
{
    // With body, noise and click all at 0 the snare has nothing left to sound, yet the text is a
    // valid recipe. That is why the status is 1 here and not 2.
    const auto silent = writeText (cliFile ("silent.kvdrum"), "kvdrum 1\nkind=snare\nbody=0\nnoise=0\nclick=0\n");
    const auto out = cliFile ("silent.wav");
    // Removed first, so that its absence afterwards shows the failed render created no file.
    out.deleteFile();
    const auto run = runRecipe ({ silent.getFullPathName(), "-o", out.getFullPathName() }, HostOutput::standardError);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("silence")) << run.output;
    EXPECT_FALSE (out.exists());
}
} // namespace
