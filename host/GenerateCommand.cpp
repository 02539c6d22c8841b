/*
 * Makes or varies one drum sound from a seed and delivers it as recipe text, a recipe file, a WAV
 * file or both files. The arguments become a SynthRequest, synthesize turns that into a recipe,
 * and the recipe text is the source of what follows: it is saved or printed as it is, and read
 * back into a sound for the WAV. The recipe file is prepared first but committed last, after the
 * WAV is finished. Bad input leaves through cli::fail, while a failed synthesis or write returns
 * kExitFailed.
 */
#include <cmath>
#include <cstdio>
#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/WavFile.h"
#include "platform/SafeFiles.h"
#include "synthesis/DrumRecipe.h"
#include "synthesis/DrumRender.h"
#include "synthesis/SynthBlocks.h"
#include "synthesis/SynthWorker.h"

namespace
{
constexpr int kExitFailed = 1;

const char* const kGenerateHelp =
    "usage: kelvo-host generate --kind KIND [--seed N] [--tweak FILE.kvdrum] [-o OUT.kvdrum] [--wav OUT.wav]\n"
    "Makes a new drum sound the way the synthesis page's MAKE NEW does, or varies the sound in\n"
    "FILE.kvdrum the way TWEAK does.\n"
    "  --kind KIND      kick, snare, clap, closedhat, openhat or fm (the style to draw from)\n"
    "  --seed N         the request's random number, 0 to 4294967295 (default: a fresh one);\n"
    "                   the same seed, kind and file always give the same sound\n"
    "  --tweak FILE     vary this recipe instead of making a new sound\n"
    "  -o OUT.kvdrum    save the recipe there (default: print it to standard output)\n"
    "  --wav OUT.wav    also render it to a 48 kHz 32-bit float WAV file\n"
    "With -o or --wav a line with the name, the length and the seed is printed instead of the recipe.\n"
    "Exit status: 0 done, 1 no sound or a file could not be written, 2 bad arguments or recipe.\n";

struct Options
{
    // -1 means no --kind was given, which parse refuses, with --tweak as well.
    int kind = -1;
    juce::uint32 seed = 0;
    // Tells --seed 0 apart from no --seed, where a random seed is drawn.
    bool seeded = false;
    juce::File tweak, recipeOut, wavOut;
};

juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Leaves kind alone when no key matches, so the caller must look at the result.
bool parseKind (const juce::String& key, int& kind)
{
    for (int k = 0; k < drum::kKindCount; ++k)
        if (key == drum::kindKey (k))
        {
            kind = k;
            return true;
        }
    return false;
}

// The number passes through a double, which holds each 32-bit whole number exactly, so 4294967295
// survives the cast. The digits-only test also turns away other spellings of a whole number, such
// as 1e3 or 7.0.
bool parseSeed (const juce::String& text, juce::uint32& seed)
{
    double value = 0.0;
    if (! cli::parseNumber (text, value) || value < 0.0 || value > 4294967295.0 || value != std::floor (value) ||
        ! text.trim().containsOnly ("0123456789"))
        return false;
    seed = static_cast<juce::uint32> (value);
    return true;
}

// A target that is not a regular file is refused as bad input; any other failure is a failed write.
int cantWrite (const juce::File& target, platform::ReplacingFile::Status status, const juce::String& reason)
{
    if (status == platform::ReplacingFile::Status::refused)
        return cli::fail (reason);
    std::cerr << "kelvo-host: " << (reason.isNotEmpty() ? reason : "can't write " + target.getFullPathName())
              << std::endl;
    return kExitFailed;
}

// The stream buffers its output, so it is flushed before its status is read; otherwise an error on
// the last bytes, such as a full disk, would not show in the result.
bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (file);
    return out.openedOk() && out.write (bytes.getData(), bytes.getSize()) && (out.flush(), out.getStatus().wasOk());
}

bool parse (const juce::StringArray& args, Options& o, juce::String& error)
{
    cli::Args a (args);
    while (! a.done())
    {
        const auto flag = a.next();
        juce::String value;
        // Tested before the value is read, so that a mistyped option as the last argument is
        // reported as unknown rather than as lacking a value.
        if (flag != "--kind" && flag != "--seed" && flag != "--tweak" && flag != "-o" && flag != "--wav")
        {
            error = "unknown option \"" + flag + "\" (try generate --help)";
            return false;
        }
        if (! a.once (flag, error) || ! a.value (flag, value, error))
            return false;

        if (flag == "--kind")
        {
            if (! parseKind (value, o.kind))
            {
                error = "unknown kind \"" + value + "\" (kick, snare, clap, closedhat, openhat or fm)";
                return false;
            }
        }
        else if (flag == "--seed")
        {
            if (! parseSeed (value, o.seed))
            {
                error = "--seed needs a whole number from 0 to 4294967295, not \"" + value + "\"";
                return false;
            }
            o.seeded = true;
        }
        else if (flag == "--tweak")
            o.tweak = fileArgument (value);
        else if (flag == "-o")
            o.recipeOut = fileArgument (value);
        else
            o.wavOut = fileArgument (value);
    }
    if (o.kind < 0)
    {
        error = "generate needs --kind (try generate --help)";
        return false;
    }
    return true;
}
} // namespace

int runGenerateCommand (const juce::StringArray& args)
{
    if (cli::wantsHelp (args))
    {
        std::cout << kGenerateHelp;
        return cli::kExitOk;
    }

    Options o;
    juce::String error;
    if (! parse (args, o, error))
        return cli::fail (error);

    SynthRequest request;
    request.kind = o.kind;
    // nextInt covers the whole signed range, and the cast maps it onto the seeds one to one: -1
    // becomes 4294967295.
    request.seed = o.seeded ? o.seed : static_cast<juce::uint32> (juce::Random::getSystemRandom().nextInt());
    if (o.tweak != juce::File())
    {
        juce::String text;
        platform::FileRead read;
        if (! platform::readWholeTextFile (o.tweak, text, platform::kMaxWholeFileBytes, &read))
            return cli::fail (platform::describeRead (read, o.tweak, platform::kMaxWholeFileBytes));
        if (! drum::fromRecipe (text, request.current))
            return cli::fail (o.tweak.getFullPathName() + " is not a drum recipe");
        // Set only once the recipe has been read into request.current, the sound to vary.
        request.vary = true;
    }

    const auto result = synthesize (request);
    if (! result.valid)
    {
        // The seed is named because it may have been drawn at random; with it the same request can
        // be made again.
        std::cerr << "kelvo-host: no " << drum::kindKey (o.kind) << " sound came out of seed " << request.seed
                  << std::endl;
        return kExitFailed;
    }

    // Both files are written beside their targets and put in place only when both are complete.
    const bool toFiles = o.recipeOut != juce::File() || o.wavOut != juce::File();
    std::unique_ptr<platform::ReplacingFile> recipeFile;
    if (o.recipeOut != juce::File())
    {
        recipeFile = std::make_unique<platform::ReplacingFile> (o.recipeOut);
        if (! recipeFile->isReady())
            return cantWrite (o.recipeOut, recipeFile->getStatus(), recipeFile->getError());
        // The empty reason makes cantWrite fall back on its general message with the target's
        // path.
        if (! writeBytes (recipeFile->getTemporary(), drum::recipeFileBytes (result.recipe)))
            return cantWrite (o.recipeOut, platform::ReplacingFile::Status::failed, {});
    }
    std::unique_ptr<WavFileWriter> wav;
    if (o.wavOut != juce::File())
    {
        drum::Sound sound;
        // Read back from the recipe text, so the WAV holds the sound that the printed or saved
        // recipe describes.
        drum::fromRecipe (result.recipe, sound);
        const auto audio = drum::render (sound, drum::blocks::kRate);
        // A render without channels has nothing to write, so it is caught before a writer is made
        // with its channel count.
        if (audio.getNumChannels() == 0)
            return cantWrite (o.wavOut, platform::ReplacingFile::Status::failed,
                              "can't write " + o.wavOut.getFullPathName() + ": the sound renders to silence");
        wav = std::make_unique<WavFileWriter> (o.wavOut, drum::blocks::kRate, audio.getNumChannels());
        if (! wav->write (audio, audio.getNumSamples()) || ! wav->finish())
            return cantWrite (o.wavOut, wav->getStatus(), wav->getError());
    }
    // Left until the WAV is finished: a silent render or a failed WAV write has returned by now,
    // without this commit having been made.
    if (recipeFile != nullptr && ! recipeFile->commit())
        return cantWrite (o.recipeOut, recipeFile->getStatus(), recipeFile->getError());

    // With files the seed is printed even when it was drawn here, so the sound can be made again
    // with --seed. Without them the recipe alone goes to standard output, which can then be
    // redirected straight into a .kvdrum file.
    if (toFiles)
        std::printf ("%s\t%.3f s\tseed %u\n", result.name.toRawUTF8(), static_cast<double> (result.seconds),
                     static_cast<unsigned> (request.seed));
    else
        std::fputs (result.recipe.toRawUTF8(), stdout);
    return cli::kExitOk;
}
