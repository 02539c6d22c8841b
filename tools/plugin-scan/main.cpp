// plugin-scan FORMAT ID: scans one plug-in (a .vst3 bundle path, or an LV2 URI found on LV2_PATH),
// prints what a host sees, then instantiates it, plays one note through it and prints the output peak.
#include <juce_audio_processors/juce_audio_processors.h>
#include <iostream>

// Exit code 2 means bad arguments, including an unknown format name, and 1 means nothing was found
// or it would not instantiate. A silent plug-in still ends with 0, so callers must read the
// printed peak.
int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: plugin-scan VST3|LV2 <bundle path or URI>\n";
        return 2;
    }
    // Declared first so that JUCE's message manager outlives the format and the plug-in instance.
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::String formatName (argv[1]), id (argv[2]);

    std::unique_ptr<juce::AudioPluginFormat> format;
    if (formatName == "VST3")
        format = std::make_unique<juce::VST3PluginFormat>();
    else if (formatName == "LV2")
        format = std::make_unique<juce::LV2PluginFormat>();
    else
        return 2;

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, id);
    if (found.isEmpty())
    {
        std::cerr << "no plug-in found for " << id << "\n";
        return 1;
    }
    for (auto* d : found)
        std::cout << "found: " << d->name << " | " << d->pluginFormatName << " | instrument=" << d->isInstrument
                  << " | inputs=" << d->numInputChannels << " | outputs=" << d->numOutputChannels
                  << " | id=" << d->fileOrIdentifier << "\n";

    juce::String error;
    // Only the first description found is instantiated, at the same rate and block size as
    // prepareToPlay gets below.
    auto instance = format->createInstanceFromDescription (*found[0], 48000.0, 512, error);
    if (instance == nullptr)
    {
        std::cerr << "instantiation failed: " << error << "\n";
        return 1;
    }
    std::cout << "instance: " << instance->getName() << " | inputs=" << instance->getTotalNumInputChannels()
              << " | outputs=" << instance->getTotalNumOutputChannels() << " | acceptsMidi=" << instance->acceptsMidi()
              << " | producesMidi=" << instance->producesMidi() << " | parameters=" << instance->getParameters().size()
              << " | tail=" << instance->getTailLengthSeconds() << "\n";

    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (std::max (2, instance->getTotalNumOutputChannels()), 512);
    float peak = 0.0f;
    // 200 blocks of 512 samples at 48 kHz are 102400 samples, about 2.1 s of audio.
    for (int block = 0; block < 200; ++block)
    {
        juce::MidiBuffer midi;
        // The 20 blocks before the note give at least 100 ms of sleeps for loading. No note-off
        // follows, so the note stays held to the end.
        if (block == 20)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);
        // Clearing gives the plug-in silent input and keeps the previous block's output from being
        // fed back.
        buffer.clear();
        instance->processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, buffer.getNumSamples()));
        juce::Thread::sleep (5); // give the plug-in's loader time to bring in its sounds
    }
    instance->releaseResources();
    std::cout << "played a note: output peak " << peak << "\n";
    return 0;
}
