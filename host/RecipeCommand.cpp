/*
 * Carries one recipe through a single pass: parse the words, read the file, turn its text into a
 * drum::Sound, then print, render or summarise that Sound. A problem at one stage returns at once
 * through fail(), so nothing is rendered from text that did not parse. Exit status 2 is for what
 * the user supplied and 1 for work that went wrong after that. Messages about problems go to
 * stderr, which lets the --print output be piped.
 */
#include "host/RecipeCommand.h"
#include "host/CommandLine.h"
#include "platform/SafeFiles.h"

#include "synthesis/DrumRecipe.h"
#include "synthesis/DrumRender.h"
#include "synthesis/SynthBlocks.h"

#include "host/WavFile.h"

#include <cstdio>

namespace
{
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;


const char* const kUsage =
    "usage: kelvo-host recipe FILE.kvdrum [--print] [-o OUT.wav]\n"
    "Reads a drum recipe and checks it.\n"
    "  --print      write the recipe back to standard output in its normal form\n"
    "  -o OUT.wav   render the recipe to a finished 48 kHz 32-bit float WAV file (mono or stereo)\n"
    "Exit status: 0 done, 1 rendering or writing failed, 2 bad arguments or malformed recipe.\n";

int fail (int code, const juce::String& message)
{
    std::fprintf (stderr, "kelvo-host recipe: %s\n", message.toRawUTF8());
    return code;
}

juce::File fileFromArgument (const juce::String& path)
{
    // getChildFile returns an absolute path unchanged and resolves a relative one, which
    // juce::File's own constructor does not accept.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

} // namespace

int runRecipeCommand (const juce::StringArray& args)
{
    juce::String inputPath, outputPath;
    bool print = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--help" || arg == "-h")
        {
            std::fputs (kUsage, stdout);
            return kDone;
        }
        // print and outputPath double as the record of what was seen, so this test has to come
        // before either is assigned.
        if ((arg == "--print" && print) || (arg == "-o" && outputPath.isNotEmpty()))
            return fail (kBadInput, arg + " is given twice");
        if (arg == "--print")
            print = true;
        else if (arg == "-o")
        {
            if (i + 1 >= args.size())
                return fail (kBadInput, "-o needs a file name");
            // Steps over the file name so that the loop does not take it for the recipe. Whatever
            // follows -o is used, even a word that starts with a dash.
            outputPath = args[++i];
        }
        else if (arg.startsWith ("-"))
            return fail (kBadInput, "unknown option " + arg + " (try --help)");
        else if (inputPath.isEmpty())
            inputPath = arg;
        else
            return fail (kBadInput, "one recipe file at a time (try --help)");
    }

    if (inputPath.isEmpty())
        return fail (kBadInput, "no recipe file given (try --help)");

    const auto input = fileFromArgument (inputPath);
    juce::String text;
    platform::FileRead read;
    if (! platform::readWholeTextFile (input, text, platform::kMaxWholeFileBytes, &read))
        return fail (kBadInput, platform::describeRead (read, input, platform::kMaxWholeFileBytes));

    drum::Sound sound;
    if (! drum::fromRecipe (text, sound))
        return fail (kBadInput, inputPath + " is not a drum recipe");

    // Written before rendering, so the recipe text is already out if the render or the WAV then
    // fails.
    if (print)
        std::fputs (drum::toRecipe (sound).toRawUTF8(), stdout);

    if (outputPath.isNotEmpty())
    {
        const auto buffer = drum::render (sound, drum::blocks::kRate);
        if (buffer.getNumChannels() == 0)
            return fail (kFailed, inputPath + " renders to silence");
        juce::String error;
        const auto written = writeFloatWav (fileFromArgument (outputPath), buffer, drum::blocks::kRate, error);
        // A refused target counts as bad arguments and carries the writer's own reason; other
        // failures count as a failed write.
        if (written == platform::ReplacingFile::Status::refused)
            return fail (kBadInput, error);
        if (written != platform::ReplacingFile::Status::committed)
            return fail (kFailed, "can't write " + outputPath);
    }

    if (! print && outputPath.isEmpty())
        std::printf ("%s version %d, %d values, name \"%s\"\n", drum::kindKey (sound.kind), sound.version,
                     static_cast<int> (sound.values.size()), sound.name.toRawUTF8());
    return kDone;
}
