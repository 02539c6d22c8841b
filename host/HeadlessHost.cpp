#include "host/HeadlessHost.h"
#include "host/CommandLine.h"
#include "samples/SampleBank.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

struct HeadlessHost::PlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

HeadlessHost::HeadlessHost() : playHead (std::make_unique<PlayHead>())
{
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    kelvo.reset (dynamic_cast<KelvoProcessor*> (created.release()));
    jassert (kelvo != nullptr);

    // A host offers its stereo output; Kelvo must accept exactly that.
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! kelvo->checkBusesLayoutSupported (layout) || ! kelvo->setBusesLayout (layout))
        jassertfalse;
    kelvo->setPlayHead (playHead.get());
}

HeadlessHost::~HeadlessHost()
{
    if (kelvo != nullptr)
        kelvo->releaseResources();
}

bool HeadlessHost::setParameter (const juce::String& id, float value, juce::String& error)
{
    auto* param = kelvo->parameters.getParameter (id);
    if (param == nullptr)
    {
        error = "unknown parameter ID \"" + id + "\"";
        return false;
    }
    if (! std::isfinite (value))
    {
        error = "value for \"" + id + "\" is not a number";
        return false;
    }
    param->setValueNotifyingHost (param->convertTo0to1 (value));
    return true;
}

bool HeadlessHost::setParameters (const juce::StringArray& assignments, juce::String& error)
{
    for (const auto& set : assignments)
    {
        double value = 0.0;
        const auto id = set.upToFirstOccurrenceOf ("=", false, false);
        if (! set.contains ("=") || ! cli::parseNumber (set.fromFirstOccurrenceOf ("=", false, false), value))
        {
            error = "--set needs ID=VALUE with a number, not \"" + set + "\"";
            return false;
        }
        if (! setParameter (id, (float) value, error))
            return false;
    }
    return true;
}

bool HeadlessHost::loadState (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
    {
        error = "cannot read state file " + file.getFullPathName();
        return false;
    }
    kelvo->setStateInformation (data.getData(), (int) data.getSize());
    return true;
}

void HeadlessHost::loadSample (int slot, const juce::File& file)
{
    kelvo->setSlotSample (slot, SampleRef::fromFile (file, SampleBank::presetsFolder(), -1.0), true);
}

bool HeadlessHost::waitForSamples (int timeoutMs)
{
    return kelvo->samplesSettled.wait (timeoutMs);
}

bool HeadlessHost::saveState (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock data;
    kelvo->getStateInformation (data);
    if (! file.replaceWithData (data.getData(), data.getSize()))
    {
        error = "cannot write state file " + file.getFullPathName();
        return false;
    }
    return true;
}

void HeadlessHost::prepare (const Transport& transport)
{
    settings = transport;
    position = 0;
    kelvo->setNonRealtime (transport.offline);
    kelvo->setRateAndBufferSizeDetails (transport.sampleRate, transport.blockSize);
    kelvo->prepareToPlay (transport.sampleRate, transport.blockSize);
    block.setSize (2, transport.blockSize);
}

void HeadlessHost::render (juce::AudioBuffer<float>& out, int numSamples, const juce::MidiBuffer& midi)
{
    out.setSize (2, numSamples);
    out.clear();
    const double beatsPerSample = settings.bpm / 60.0 / settings.sampleRate;

    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (settings.blockSize, numSamples - done);
        auto& info = playHead->info;
        info = {};
        info.setBpm (settings.bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
        info.setIsPlaying (settings.playing);
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / settings.sampleRate);
        info.setPpqPosition (settings.startPpq + (double) position * beatsPerSample);

        juce::MidiBuffer blockMidi;
        for (const auto event : midi)
            if (event.samplePosition >= position && event.samplePosition < position + n)
                blockMidi.addEvent (event.getMessage(), (int) (event.samplePosition - position));

        block.setSize (2, n, false, false, true);
        block.clear();
        kelvo->processBlock (block, blockMidi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, done, block, c, 0, n);

        done += n;
        position += n;
    }
}

bool readMidiFile (const juce::File& file, double bpm, double sampleRate, juce::MidiBuffer& out, juce::String& error)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;
    if (! stream.openedOk() || ! midiFile.readFrom (stream))
    {
        error = "cannot read MIDI file " + file.getFullPathName();
        return false;
    }
    const int ticksPerQuarter = midiFile.getTimeFormat();
    if (ticksPerQuarter <= 0)
    {
        error = "MIDI file " + file.getFullPathName() + " uses SMPTE time, not quarter notes";
        return false;
    }
    const double samplesPerTick = 60.0 / bpm * sampleRate / ticksPerQuarter;
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (const auto* holder : *midiFile.getTrack (t))
            if (holder->message.isNoteOnOrOff())
                out.addEvent (holder->message, (int) std::llround (holder->message.getTimeStamp() * samplesPerTick));
    return true;
}
