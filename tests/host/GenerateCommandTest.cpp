/*
 * Runs the host's generate command and parses what it prints or writes with drum::fromRecipe.
 * Without -o the printed output is the recipe text itself; with -o the recipe goes to the file and
 * the output is a summary holding the name and the seed. The WAV is read back through
 * kelvotest::readWav, and one run feeds a written recipe in again through --tweak.
 */
#include "synthesis/DrumRecipe.h"

#include "support/AudioFiles.h"
#include "support/HostRun.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

namespace
{
const kelvotest::HostCommand runGenerate { "generate" };

juce::File generateFolder()
{
    const auto folder = kelvotest::tempFile ("generate");
    folder.createDirectory();
    return folder;
}

TEST (GenerateCommand, ASeedGivesTheSameRecipeEveryTime)
{
    const auto first = runGenerate ({ "--kind", "openhat", "--seed", "4711" });
    const auto second = runGenerate ({ "--kind", "openhat", "--seed", "4711" });
    ASSERT_EQ (first.exitCode, 0);
    EXPECT_EQ (first.output, second.output);

    drum::Sound sound;
    ASSERT_TRUE (drum::fromRecipe (first.output, sound)) << first.output;
    EXPECT_EQ (sound.kind, drum::kOpenHat);
    EXPECT_TRUE (sound.name.startsWith ("Syn Open hh "));
}

TEST (GenerateCommand, WritesTheRecipeFileAndTheWavAndTweaksAFile)
{
    const auto folder = generateFolder();
    const auto recipe = folder.getChildFile ("made.kvdrum");
    const auto wavFile = folder.getChildFile ("made.wav");
    const auto made = runGenerate (
        { "--kind", "fm", "--seed", "12", "-o", recipe.getFullPathName(), "--wav", wavFile.getFullPathName() });
    ASSERT_EQ (made.exitCode, 0);
    EXPECT_TRUE (made.output.startsWith ("Syn FM ")) << made.output;
    EXPECT_TRUE (made.output.contains ("seed 12")) << made.output;

    const auto text = recipe.loadFileAsString();
    // The file has CR LF line ends, and fromRecipe below must read it with them in place.
    EXPECT_TRUE (text.contains ("\r\n"));
    drum::Sound sound;
    ASSERT_TRUE (drum::fromRecipe (text, sound));
    EXPECT_EQ (sound.kind, drum::kFm);

    const auto wav = kelvotest::readWav (wavFile);
    ASSERT_TRUE (wav.opened);
    EXPECT_EQ (wav.sampleRate, 48000.0);
    EXPECT_GT (wav.audio.getNumSamples(), 0);

    const auto tweaked = runGenerate ({ "--kind", "fm", "--seed", "3", "--tweak", recipe.getFullPathName() });
    ASSERT_EQ (tweaked.exitCode, 0);
    drum::Sound varied;
    ASSERT_TRUE (drum::fromRecipe (tweaked.output, varied));
    EXPECT_EQ (varied.kind, drum::kFm);
    // The varied recipe keeps the kind but must differ from the file's in at least one value.
    EXPECT_NE (varied.values, sound.values);
}

TEST (GenerateCommand, BadArgumentsFailWithOneLineAndStatusTwo)
{
    const auto bad = generateFolder().getChildFile ("bad.kvdrum");
    bad.replaceWithText ("not a recipe\n");
    // A seed has to be a whole number that fits in 32 unsigned bits: 4294967295 is the largest of
    // these, so 4294967296 is one too many. Kinds are matched by case, which is why Kick fails
    // although kick is known.
    const juce::StringArray lines[] = {
        {},
        { "--kind" },
        { "--kind", "tom" },
        { "--kind", "Kick" },
        { "--kind", "kick", "--seed", "-1" },
        { "--kind", "kick", "--seed", "4294967296" },
        { "--kind", "kick", "--seed", "1.5" },
        { "--kind", "kick", "--seed", "abc" },
        { "--kind", "kick", "--tweak", generateFolder().getChildFile ("missing.kvdrum").getFullPathName() },
        { "--kind", "kick", "--tweak", bad.getFullPathName() },
        { "--kind", "kick", "--colour", "red" },
    };
    for (const auto& line : lines)
    {
        EXPECT_TRUE (kelvotest::failedInOneLine (runGenerate (line, kelvotest::HostOutput::standardError)))
            << line.joinIntoString (" ");
    }
}
} // namespace
