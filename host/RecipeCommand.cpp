#include "host/RecipeCommand.h"
#include "platform/SafeFiles.h"

#include "synthesis/DrumRecipe.h"
#include "synthesis/DrumRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

namespace
{
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

constexpr double kRenderRate = 48000.0;
constexpr int kWavBits = 32;              // 32-bit WAV files are written as float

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
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool writeWav (const juce::AudioBuffer<float>& buffer, const juce::File& target)
{
    // Written beside the target and moved over it only when complete.
    juce::TemporaryFile temporary (target);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), kRenderRate, static_cast<unsigned int> (buffer.getNumChannels()), kWavBits, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();   // the writer owns the stream now

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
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
        if (arg == "--print")
            print = true;
        else if (arg == "-o")
        {
            if (i + 1 >= args.size())
                return fail (kBadInput, "-o needs a file name");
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

    if (print)
        std::fputs (drum::toRecipe (sound).toRawUTF8(), stdout);

    if (outputPath.isNotEmpty())
    {
        const auto buffer = drum::render (sound, kRenderRate);
        if (buffer.getNumChannels() == 0)
            return fail (kFailed, inputPath + " renders to silence");
        if (! writeWav (buffer, fileFromArgument (outputPath)))
            return fail (kFailed, "can't write " + outputPath);
    }

    if (! print && outputPath.isEmpty())
        std::printf ("%s version %d, %d values, name \"%s\"\n", drum::kindKey (sound.kind), sound.version,
                     static_cast<int> (sound.values.size()), sound.name.toRawUTF8());
    return kDone;
}
