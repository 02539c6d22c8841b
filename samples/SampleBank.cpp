/*
 * Locates the presets, factory and volumes folders, lists a slot's factory files and checks
 * whether one can be used. Listing goes by extension alone, while the validity check opens the
 * file and looks at its content. The volumes root is the one value that can change at run time,
 * and it is read and written under a mutex.
 */
#include "samples/SampleBank.h"
#include "platform/SafeFiles.h"
#include "synthesis/DrumRecipe.h"
#include <mutex>

namespace
{
const char* const kFactoryFolderNames[] = { "Kick", "Closed hh", "Open hh", "Snare", "Clap", "FM" };
const char* const kFactoryExtensions[] = { ".wav", ".aiff", ".aif", ".kvdrum" };
constexpr double kFactoryMaxSeconds = 30.0;

struct VolumesRoot
{
    std::mutex lock;
    juce::File folder { "/Volumes" };
};

// Built on the first call, which the language makes safe across threads, so no order of static
// initialisation matters.
VolumesRoot& volumes()
{
    static VolumesRoot root;
    return root;
}
} // namespace

juce::File SampleBank::presetsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Kelvo Presets");
}

juce::File SampleBank::volumesRoot()
{
    // The guard is held until the return value has been copied out, so a caller never sees a
    // half-written folder.
    const std::lock_guard<std::mutex> guard (volumes().lock);
    return volumes().folder;
}

void SampleBank::setVolumesRoot (const juce::File& folder)
{
    const std::lock_guard<std::mutex> guard (volumes().lock);
    volumes().folder = folder;
}

juce::File SampleBank::factoryFolder (int slot)
{
    // As unsigned, a negative slot becomes a huge number, so one comparison refuses both ends.
    if ((unsigned) slot >= (unsigned) std::size (kFactoryFolderNames))
        return {};
    return presetsFolder().getChildFile ("Factory Sounds").getChildFile (kFactoryFolderNames[slot]);
}

juce::Array<juce::File> SampleBank::factoryFiles (int slot)
{
    const auto folder = factoryFolder (slot);
    if (folder == juce::File())
        return {};
    if (! folder.isDirectory())
        folder.createDirectory();

    // The framework matches wildcards case-sensitively here, so the extensions are compared by hand.
    juce::Array<juce::File> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
    {
        const auto name = file.getFileName().toLowerCase();
        for (const auto* extension : kFactoryExtensions)
        {
            if (name.endsWith (extension))
            {
                files.add (file);
                break;
            }
        }
    }
    // Directory listings come in no fixed order; sorting makes a position in the list mean the
    // same file while the folder is unchanged.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().toUpperCase() < b.getFullPathName().toUpperCase(); });
    return files;
}

bool SampleBank::isValid (const juce::File& file, juce::AudioFormatManager& formats)
{
    // A pipe or device under a sound's name would block or never end when opened.
    if (! platform::isRegularFile (file))
        return false;

    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".kvdrum")
    {
        // A recipe is valid when it parses; nothing is rendered here, and the parsed sound is
        // dropped.
        juce::String text;
        drum::Sound sound;
        return platform::readWholeTextFile (file, text) && drum::fromRecipe (text, sound);
    }

    if (extension != ".wav" && extension != ".aiff" && extension != ".aif")
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;
    const bool rateOk = reader->sampleRate == 44100.0 || reader->sampleRate == 48000.0;
    const bool bitsOk = (reader->bitsPerSample == 16 || reader->bitsPerSample == 24) && ! reader->usesFloatingPointData;
    // Testing the rate first keeps a zero rate out of the division. At 44100 Hz, 1323000 frames
    // make exactly 30 seconds and still pass; one more fails.
    const bool lengthOk = rateOk && (double) reader->lengthInSamples / reader->sampleRate <= kFactoryMaxSeconds;
    return rateOk && bitsOk && lengthOk;
}
