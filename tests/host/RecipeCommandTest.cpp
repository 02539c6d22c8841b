#include "synthesis/DrumRecipe.h"

#include "support/HostRun.h"
#include "support/Sandbox.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
// Runs kelvo-host with the given words after "recipe", collecting either its standard output or its
// standard error.
kelvotest::HostRun runRecipe (const juce::StringArray& words, bool wantErrors = false)
{
    juce::StringArray command { "recipe" };
    command.addArray (words);
    return kelvotest::runHost (command, wantErrors ? kelvotest::HostOutput::standardError
                                                   : kelvotest::HostOutput::standardOut);
}

juce::File writeFile (const juce::String& name, const juce::String& content)
{
    const auto folder = kelvotest::Sandbox::home().getChildFile ("cli");
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    file.replaceWithText (content, false, false, nullptr);
    return file;
}

TEST (RecipeCommand, MalformedRecipesFailWithOneLineAndStatusTwo)
{
    const char* const texts[] = { "", "hello\n", "KVDRUM 1\nkind=kick\n", "kvdrum 1\nkind=drum\n", "\nkvdrum 1\nkind=fm\n" };
    int n = 0;
    for (const char* text : texts)
    {
        const auto file = writeFile ("bad" + juce::String (n++) + ".kvdrum", text);
        const auto run = runRecipe ({ file.getFullPathName(), "--print" }, true);
        EXPECT_EQ (run.exitCode, 2) << text;
        EXPECT_TRUE (run.output.endsWith ("\n")) << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << run.output;
        EXPECT_TRUE (run.output.contains ("not a drum recipe")) << run.output;
    }
}

TEST (RecipeCommand, BadCommandLinesFailWithStatusTwo)
{
    const auto good = writeFile ("good.kvdrum", "kvdrum 1\nkind=fm\n");
    const juce::StringArray lines[] = {
        {},
        { kelvotest::Sandbox::home().getChildFile ("missing.kvdrum").getFullPathName() },
        { good.getFullPathName(), "--loud" },
        { good.getFullPathName(), "-o" },
        { good.getFullPathName(), good.getFullPathName() },
    };
    for (const auto& words : lines)
    {
        const auto run = runRecipe (words, true);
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
    const juce::String messy = "  kvdrum 7 \r\nKIND=kick\r\nname =  Messy Kick  \r\nDECAY=99999\r\nclick=abc\r\nstart=123.45678\r\nnoise\r\n";
    const auto file = writeFile ("messy.kvdrum", messy);
    const auto run = runRecipe ({ file.getFullPathName(), "--print" });
    ASSERT_EQ (run.exitCode, 0);

    drum::Sound sound;
    ASSERT_TRUE (drum::fromRecipe (messy, sound));
    EXPECT_EQ (run.output, drum::toRecipe (sound));
    EXPECT_TRUE (run.output.startsWith ("kvdrum 3\nkind=kick\nname=Messy Kick\nstart=123.4568\n"));
    EXPECT_TRUE (run.output.contains ("\ndecay=2000.0000\n"));
    EXPECT_TRUE (run.output.contains ("\nclick=0.0000\n"));
}

struct Wav
{
    double rate = 0.0;
    int channels = 0;
    juce::AudioBuffer<float> audio;
};

Wav readWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    Wav wav;
    if (reader == nullptr)
        return wav;
    wav.rate = reader->sampleRate;
    wav.channels = static_cast<int> (reader->numChannels);
    wav.audio.setSize (wav.channels, static_cast<int> (reader->lengthInSamples));
    reader->read (&wav.audio, 0, wav.audio.getNumSamples(), 0, true, true);
    return wav;
}

TEST (RecipeCommand, RendersFmRecipesToWavFiles)
{
    struct Case { const char* width; int channels; };
    for (const auto& c : { Case { "0", 1 }, Case { "0.6", 2 } })
    {
        const auto recipe = writeFile ("tone.kvdrum", juce::String ("kvdrum 1\nkind=fm\npitch=180\ndecay=300\nclick=0.2\ncoreWidth=") + c.width + "\n");
        const auto out = kelvotest::Sandbox::home().getChildFile ("cli").getChildFile ("tone.wav");
        out.replaceWithText ("stale");

        const auto run = runRecipe ({ recipe.getFullPathName(), "-o", out.getFullPathName() }, true);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto wav = readWav (out);
        EXPECT_EQ (wav.rate, 48000.0);
        EXPECT_EQ (wav.channels, c.channels);
        // At most the voice's length of 0.41 s, and the peak 8 dB below -1 dBFS.
        EXPECT_GT (wav.audio.getNumSamples(), 4800);
        EXPECT_LE (wav.audio.getNumSamples(), 19680);
        EXPECT_NEAR (wav.audio.getMagnitude (0, wav.audio.getNumSamples()), 0.8912509f * 0.39810717f, 1e-6f);

        juce::MemoryBlock first, second;
        ASSERT_TRUE (out.loadFileAsData (first));
        ASSERT_EQ (runRecipe ({ recipe.getFullPathName(), "-o", out.getFullPathName() }).exitCode, 0);
        ASSERT_TRUE (out.loadFileAsData (second));
        EXPECT_EQ (first, second) << "renders repeat bit for bit";
    }
}
} // namespace

namespace
{
TEST (RecipeCommand, RendersEveryKindPeakingAtMinusOneDecibelOrItsOwnLevel)
{
    const auto kit = juce::File (KELVO_SOURCE_DIR).getChildFile ("resources/factory");
    struct Case
    {
        juce::File recipe;
        int channels;
        float peak;   // 0: normalised to its loudness, at most -1 dBFS
    };
    const Case cases[] = {
        { kit.getChildFile ("Kick/03 Dirty Kick.kvdrum"), 1, 0.8912509f },   // first generation
        { kit.getChildFile ("Kick/01 Punch Kick.kvdrum"), 1, 0.8912509f },   // second
        { kit.getChildFile ("Kick/02 Long Kick.kvdrum"), 2, 0.8912509f },    // third, with width
        { kit.getChildFile ("Snare/01 Snare.kvdrum"), 2, 0.8912509f },
        { kit.getChildFile ("FM/01 FM Tom.kvdrum"), 2, 0.8912509f * 0.39810717f },
        { kit.getChildFile ("Closed hh/01 Closed Hat.kvdrum"), 2, 0.0f },
        { writeFile ("clap1.kvdrum", "kvdrum 1\nkind=clap\nbursts=4\n"), 1, 0.8912509f },
        { writeFile ("hat1.kvdrum", "kvdrum 1\nkind=openhat\ncoreWidth=0.5\n"), 2, 0.8912509f },
        { writeFile ("snare2.kvdrum", "kvdrum 2\nkind=snare\ncoreWidth=0\n"), 1, 0.8912509f },
    };
    for (const auto& c : cases)
    {
        const auto out = kelvotest::Sandbox::home().getChildFile ("cli").getChildFile ("out.wav");
        const auto run = runRecipe ({ c.recipe.getFullPathName(), "-o", out.getFullPathName() }, true);
        ASSERT_EQ (run.exitCode, 0) << c.recipe.getFileName() << ": " << run.output;

        const auto wav = readWav (out);
        EXPECT_EQ (wav.rate, 48000.0);
        EXPECT_EQ (wav.channels, c.channels) << c.recipe.getFileName();
        EXPECT_GT (wav.audio.getNumSamples(), 0);
        EXPECT_LE (wav.audio.getNumSamples(), 120000) << c.recipe.getFileName();
        bool finite = true;
        for (int ch = 0; ch < wav.channels; ++ch)
            for (int i = 0; i < wav.audio.getNumSamples(); ++i)
                finite = finite && std::isfinite (wav.audio.getSample (ch, i));
        EXPECT_TRUE (finite) << c.recipe.getFileName();

        const float peak = wav.audio.getMagnitude (0, wav.audio.getNumSamples());
        if (c.peak > 0.0f)
            EXPECT_NEAR (peak, c.peak, 1e-6f) << c.recipe.getFileName();
        else
            EXPECT_LE (peak, 0.8912509f) << c.recipe.getFileName();
    }
}

TEST (RecipeCommand, ARecipeThatRendersToSilenceFailsWithStatusOne)
{
    const auto silent = writeFile ("silent.kvdrum", "kvdrum 1\nkind=snare\nbody=0\nnoise=0\nclick=0\n");
    const auto out = kelvotest::Sandbox::home().getChildFile ("cli").getChildFile ("silent.wav");
    out.deleteFile();
    const auto run = runRecipe ({ silent.getFullPathName(), "-o", out.getFullPathName() }, true);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("silence")) << run.output;
    EXPECT_FALSE (out.exists());
}
} // namespace
