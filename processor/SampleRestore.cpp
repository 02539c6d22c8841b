#include "processor/PluginProcessor.h"
#include "samples/SampleBank.h"

// Turns the state's sample keys into one request per slot. A slot that names no sound falls back to
// its first usable factory sound, so a fresh instance starts with the factory kit.
void KelvoProcessor::restoreSamplesFromState()
{
    const auto state = parameters.copyState();
    const auto presets = SampleBank::presetsFolder();

    for (int s = 0; s < kNumTracks; ++s)
    {
        const juce::String n (s);
        SampleRef ref;
        ref.path = state.getProperty ("samplePath" + n).toString();
        ref.rel = state.getProperty ("sampleRel" + n).toString();
        ref.size = (juce::int64) state.getProperty ("sampleSize" + n, 0);
        ref.crop = (double) state.getProperty ("sampleCrop" + n, -1.0);
        ref.recipe = state.getProperty ("sampleRecipe" + n).toString();

        if (ref.isEmpty())
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            ref = {};
            for (const auto& file : SampleBank::factoryFiles (s))
            {
                if (SampleBank::isValid (file, formats))
                {
                    ref = SampleRef::fromFile (file, presets, -1.0);
                    break;
                }
            }
        }
        setSlotSample (s, ref, false);
    }
}
