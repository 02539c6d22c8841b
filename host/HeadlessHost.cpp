/*
 * Runs one processor as a plug-in host would and moves its state between files and memory.
 * Construction sets the stereo layout and attaches the play head; prepare stores the transport and
 * returns the position to zero; render then advances that position block by block, rewriting the
 * play head before each processBlock. prepare must come before render, which takes tempo, rate and
 * block size from the stored transport. State files go through readStateFile first, so a block
 * that fails its check does not reach the processor.
 */
#include "host/HeadlessHost.h"
#include "platform/ReplacingFile.h"
#include "platform/SafeFiles.h"
#include "platform/SafeXml.h"
#include "samples/SampleBank.h"
#include "state/HostStateBlock.h"

namespace
{
// The root every state tree carries.
const char* const kStateType = "Parameters";

// The Standalone keeps its state block in its settings file, as the framework's base-64 text of a
// <VALUE name="filterState"> entry. Replaces data with that block when the file is such a settings file.
void takeStandaloneBlock (juce::MemoryBlock& data)
{
    // Text that does not open with < is taken for a bare state block and left as it is.
    if (! data.toString().trimStart().startsWith ("<"))
        return;
    juce::String ignored;
    const auto xml = platform::parseXml (data.toString(), ignored);
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return;
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
        {
            juce::MemoryBlock block;
            // If the text does not decode, data keeps the file's own bytes and the check in
            // readStateFile judges those.
            if (block.fromBase64Encoding (value->getStringAttribute ("val")))
                data = std::move (block);
            return;
        }
}
} // namespace

// render rewrites info before each block; the processor gets a copy of it from getPosition.
struct HeadlessHost::PlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

HeadlessHost::HeadlessHost() : playHead (std::make_unique<PlayHead>())
{
    kelvo = std::make_unique<KelvoProcessor>();

    // A host offers its stereo output; Kelvo must accept exactly that.
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! kelvo->checkBusesLayoutSupported (layout) || ! kelvo->setBusesLayout (layout))
        jassertfalse;
    kelvo->setPlayHead (playHead.get());
}

HeadlessHost::~HeadlessHost()
{
    // Also runs when prepare was never called, as when a command only lists the parameters.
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
    // Tested before the conversion, because NaN compares false with both ends of a range and can
    // slip through limiting.
    if (! std::isfinite (value))
    {
        error = "value for \"" + id + "\" is not a number";
        return false;
    }
    // The conversion first moves the value to the nearest legal one, so an out-of-range value is
    // not an error: 500 in a plain range of 20 to 200 is set as 200, which is 1.0 normalised.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
    return true;
}

// On success block holds the bare state block, also when the file was a Standalone settings file,
// so a caller can hand it to the processor directly.
std::unique_ptr<juce::XmlElement> readStateFile (const juce::File& file, juce::MemoryBlock& block, juce::String& error)
{
    const auto read = platform::readWholeFile (file, block, platform::kMaxDocumentBytes);
    if (read != platform::FileRead::ok)
    {
        error = platform::describeRead (read, file, platform::kMaxDocumentBytes);
        return nullptr;
    }
    takeStandaloneBlock (block);
    auto xml = HostStateBlock::read (block.getData(), (int) block.getSize(), kStateType, error);
    if (xml == nullptr)
        error = file.getFullPathName() + ": " + error;
    return xml;
}

bool HeadlessHost::loadState (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock data;
    // The parsed tree serves only as the check; the processor is given the block itself.
    if (readStateFile (file, data, error) == nullptr)
        return false;
    kelvo->setStateInformation (data.getData(), (int) data.getSize());
    return true;
}

void HeadlessHost::loadSample (int slot, const juce::File& file)
{
    kelvo->setSlotSample (slot, SampleRef::fromFile (file, SampleBank::presetsFolder(), -1.0), true);
}

bool HeadlessHost::waitForSamples (int timeoutMs) { return kelvo->slots.samplesSettled.wait (timeoutMs); }

bool HeadlessHost::saveState (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock data;
    kelvo->getStateInformation (data);
    return platform::replaceFileWith (file, data.getData(), data.getSize(), error) ==
           platform::ReplacingFile::Status::committed;
}

void HeadlessHost::prepare (const Transport& transport)
{
    settings = transport;
    position = 0;
    // Set before prepareToPlay, so the processor can already see there whether it runs offline.
    kelvo->setNonRealtime (transport.offline);
    kelvo->setRateAndBufferSizeDetails (transport.sampleRate, transport.blockSize);
    kelvo->prepareToPlay (transport.sampleRate, transport.blockSize);
    // Sized for the longest block, so that render can shrink and regrow it without allocating.
    block.setSize (2, transport.blockSize);
}

bool HeadlessHost::render (juce::int64 numSamples, MidiSchedule& midi,
                           const std::function<bool (const juce::AudioBuffer<float>&)>& onBlock)
{
    // At 120 bpm and 48000 Hz this is 2 / 48000, one beat every 24000 samples.
    const double beatsPerSample = settings.bpm / 60.0 / settings.sampleRate;
    juce::MidiBuffer blockMidi;
    for (juce::int64 done = 0; done < numSamples;)
    {
        // The last block may be short: 1000 samples in blocks of 512 come as 512 and 488.
        const int n = (int) std::min<juce::int64> (settings.blockSize, numSamples - done);
        auto& info = playHead->info;
        info = {};
        info.setBpm (settings.bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
        info.setIsPlaying (settings.playing);
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / settings.sampleRate);
        // Worked out from the position each time rather than summed, so rounding does not build up
        // over a long run. The position carries on from one render call to the next.
        info.setPpqPosition (settings.startPpq + (double) position * beatsPerSample);

        blockMidi.clear();
        midi.takeBlock (position, n, blockMidi);

        block.setSize (2, n, false, false, true);
        block.clear();
        kelvo->processBlock (block, blockMidi);
        // Stopping here leaves position at the start of the block just handed over.
        if (! onBlock (block))
            return false;

        done += n;
        position += n;
    }
    return true;
}

void HeadlessHost::render (juce::AudioBuffer<float>& out, int numSamples)
{
    out.setSize (2, numSamples);
    out.clear();
    MidiSchedule none;
    int done = 0;
    render (numSamples, none,
            [&] (const juce::AudioBuffer<float>& rendered)
            {
                for (int c = 0; c < 2; ++c)
                    out.copyFrom (c, done, rendered, c, 0, rendered.getNumSamples());
                done += rendered.getNumSamples();
                return true;
            });
}
