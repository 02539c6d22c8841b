/*
 * Decodes one sound, runs the transient slicer over it and prints where the slices start, then
 * their count. The options only fill in the slicer's settings. The decoded audio is moved into a
 * SampleBuffer, slicer::starts() gives positions as fractions of its length, and these are scaled
 * to seconds on the way out. No result is printed until the decode has succeeded, so a failed run
 * gives just its message.
 */
#include <charconv>
#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "processor/TransientSlicer.h"
#include "samples/SampleBank.h"

namespace
{
const char* const kSlicesHelp =
    "usage: kelvo-host slices FILE [--sens 0.5] [--bars 0]\n"
    "Loads an audio file or a .kvdrum recipe as a track would and prints where the transient slicer starts\n"
    "its slices: seconds, one a line, then the count. --sens is the slice sensitivity (0 to 1), --bars the\n"
    "sample's length in bars (0: from its length at 120 BPM). A file that cannot be loaded gives the\n"
    "decoder's message and exit code 2.\n";

juce::String seconds (double value)
{
    // to_chars ignores the locale, so the decimal point stays a point, and it writes no
    // terminator, hence the explicit length. 1.5 becomes 1.5000.
    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed, 4);
    return juce::String (text, (size_t) (result.ptr - text));
}
} // namespace

int runSlicesCommand (const juce::StringArray& raw)
{
    if (cli::wantsHelp (raw))
    {
        std::cout << kSlicesHelp;
        return cli::kExitOk;
    }

    juce::File file;
    double sensitivity = 0.5;
    int bars = 0;
    cli::Args args (raw);
    juce::String error;
    while (! args.done())
    {
        const auto word = args.next();
        juce::String v;
        if (word == "--sens")
        {
            if (! args.value (word, v, error))
                return cli::fail (error);
            if (! cli::parseNumber (v, sensitivity) || sensitivity < 0.0 || sensitivity > 1.0)
                return cli::fail ("--sens needs a number from 0 to 1, not \"" + v + "\"");
        }
        else if (word == "--bars")
        {
            if (! args.value (word, v, error))
                return cli::fail (error);
            if (! cli::parseInt (v, bars) || bars < 0 || bars > 64)
                return cli::fail ("--bars needs a whole number from 0 to 64, not \"" + v + "\"");
        }
        else if (word.startsWith ("-") || file != juce::File())
            return cli::fail ("unknown option \"" + word + "\" (try slices --help)");
        else
            file = juce::File::getCurrentWorkingDirectory().getChildFile (word);
    }
    if (file == juce::File())
        return cli::fail ("slices needs a FILE (try slices --help)");

    auto decoded = SampleBank::decode (file, -1.0);
    // A title is the sign of a failed decode. The too-long case builds its detail from the window
    // length; otherwise the decoder's own detail is used, and left out when empty.
    if (decoded.title.isNotEmpty())
    {
        const auto detail = decoded.tooLong ? "Longer than " + juce::String ((int) SampleBank::kWindowSeconds) + " s"
                                            : decoded.detail;
        return cli::fail (decoded.title + (detail.isNotEmpty() ? ": " + detail : juce::String()) + " (" +
                          file.getFullPathName() + ")");
    }

    SampleBuffer sound;
    // The sizes are read before the move below, which takes the contents out of decoded.audio.
    sound.numChannels = decoded.audio.getNumChannels();
    sound.numSamples = decoded.audio.getNumSamples();
    sound.sampleRate = decoded.sampleRate;
    sound.audio = std::move (decoded.audio);

    SliceSettings settings;
    settings.sensitivity.store ((float) sensitivity);
    settings.bars.store (bars);
    const auto starts = slicer::starts (sound, settings, slicer::kDefaultBpm);
    // With 96000 samples at 48000 Hz the length is 2 s, and a start of 0.25 prints as 0.5000.
    const double length = sound.numSamples / sound.sampleRate;
    for (float start : starts)
        std::cout << seconds (start * length) << "\n";
    std::cout << starts.size() << (starts.size() == 1 ? " slice" : " slices") << std::endl;
    return cli::kExitOk;
}
