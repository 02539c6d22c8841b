/*
 * Plays a processor as a host would and works out from its output or its voices when sounds began.
 * The rig copies its transport into the play head before a block, runs the callback, then moves
 * the song position on by the block's length. Sounds are built in memory and installed straight
 * into slots, and the fixture stops the loader first so that they stay there. Onsets can then be
 * read from rendered audio, or from the voice pool by a census that looks after every block.
 */
#include "support/EngineRig.h"

namespace kelvotest
{
struct EngineRig::PlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! transport.hasPosition)
            return {};
        PositionInfo info;
        // Without a tempo the field stays unset, so the processor sees a position that has no BPM.
        if (transport.bpm > 0.0)
            info.setBpm (transport.bpm);
        info.setPpqPosition (transport.ppq);
        info.setIsPlaying (transport.playing);
        return info;
    }
    // A copy, refreshed before each block, so the processor reads the song position of that
    // block's first sample.
    Transport transport;
};

EngineRig::EngineRig (KelvoProcessor& processor) : kelvo (processor), playHead (std::make_unique<PlayHead>())
{
    kelvo.setPlayHead (playHead.get());
}

// The play head dies with the rig, so the processor has to let go of it first; the processor must
// therefore outlive the rig.
EngineRig::~EngineRig() { kelvo.setPlayHead (nullptr); }

void EngineRig::prepare (double rate, int block)
{
    sampleRate = rate;
    blockSize = block;
    // The offline flag, rate and block size are set before prepareToPlay, so they already hold
    // while it runs.
    kelvo.setNonRealtime (offline);
    kelvo.setRateAndBufferSizeDetails (rate, block);
    kelvo.prepareToPlay (rate, block);
}

juce::AudioBuffer<float> EngineRig::render (int numSamples, const juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> out (outputChannels, numSamples);
    out.clear();
    juce::AudioBuffer<float> block (outputChannels, blockSize);
    // The last block is cut to what remains: 1200 samples at a block size of 512 run as 512, 512
    // and 176.
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (blockSize, numSamples - done);
        juce::MidiBuffer blockMidi;
        // Event times are rebased to the block: with blocks of 512, an event at 600 lands in the
        // second block at 88. Events at or past numSamples are not delivered.
        for (const auto event : midi)
            if (event.samplePosition >= done && event.samplePosition < done + n)
                blockMidi.addEvent (event.data, event.numBytes, event.samplePosition - done);

        block.setSize (outputChannels, n, false, false, true);
        playHead->transport = transport;
        kelvo.processBlock (block, blockMidi);
        for (int c = 0; c < outputChannels; ++c)
            out.copyFrom (c, done, block, c, 0, n);

        // At 120 BPM and 48 kHz a beat is 24000 samples, so a block of 512 adds about 0.0213. The
        // tempo check also keeps samplesPerBeat() from dividing by zero.
        if (transport.playing && transport.bpm > 0.0)
            transport.ppq += n / samplesPerBeat();
        done += n;
    }
    return out;
}

void EngineRig::processBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    playHead->transport = transport;
    kelvo.processBlock (block, midi);
    if (transport.playing && transport.bpm > 0.0)
        transport.ppq += block.getNumSamples() / samplesPerBeat();
}

void EngineRig::renderBlocks (int numSamples, const std::function<void (int, int)>& afterBlock)
{
    juce::AudioBuffer<float> block (outputChannels, blockSize);
    juce::MidiBuffer none;
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (blockSize, numSamples - done);
        block.setSize (outputChannels, n, false, false, true);
        playHead->transport = transport;
        kelvo.processBlock (block, none);
        if (transport.playing && transport.bpm > 0.0)
            transport.ppq += n / samplesPerBeat();
        // The transport has already rolled on here, so a callback that reads it sees the position
        // of the next block.
        afterBlock (done, n);
        done += n;
    }
}

SampleBuffer::Ptr makeSound (int numSamples, const std::function<float (int)>& shape, int channels, double sampleRate)
{
    SampleBuffer::Ptr sound = new SampleBuffer();
    sound->audio.setSize (channels, numSamples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            sound->audio.setSample (c, i, shape (i));
    sound->numChannels = channels;
    sound->numSamples = numSamples;
    sound->sampleRate = sampleRate;
    return sound;
}

SampleBuffer::Ptr makeBurst (int numSamples, double frequency, float level)
{
    // The divisor is makeSound's default rate, so 1000 Hz gives a cycle of 48 frames.
    return makeSound (
        numSamples, [=] (int i)
        { return level * (float) std::cos (juce::MathConstants<double>::twoPi * frequency * i / 48000.0); });
}

void installSound (KelvoProcessor& processor, int slot, SampleBuffer::Ptr sound)
{
    juce::uint32 generation;
    {
        // The slot's current request number is read under the loader's lock and handed back with
        // the sound, so the install counts as the answer to the latest request.
        const juce::ScopedLock lock (processor.slots.loaderLock);
        generation = processor.slots.slotRequestGen[slot];
    }
    processor.installSample (slot, sound, generation, KelvoProcessor::SampleStatus::ready, {}, nullptr);
}

std::vector<int> voiceStarts (const float* samples, int numSamples, float threshold, int quiet)
{
    std::vector<int> starts;
    // Starting with a full quiet run lets a sound at the very beginning count as an onset.
    int quietRun = quiet;
    for (int i = 0; i < numSamples; ++i)
    {
        if (std::abs (samples[i]) > threshold)
        {
            // Zero crossings inside a sound give quiet runs too short to count. A first loud
            // sample at 24001 after a long silence reports 24000.
            if (quietRun >= quiet)
                starts.push_back (i - 1);
            quietRun = 0;
        }
        else
        {
            ++quietRun;
        }
    }
    return starts;
}

std::vector<PatternLane> defaultPatternLanes()
{
    constexpr int kFourBars = 16 * kBeat;
    const auto everyNth = [] (int first, int spacing)
    {
        std::vector<int> out;
        for (int s = first; s < kFourBars; s += spacing)
            out.push_back (s);
        return out;
    };
    // Over 384000 samples track 0 starts at 0, 24000 and so on (16 starts), track 1 at 12000,
    // 36000 and so on (16), and track 3 at 24000, 72000 and so on (8).
    return { { 0, everyNth (0, kBeat) }, { 1, everyNth (kBeat / 2, kBeat) }, { 3, everyNth (kBeat, 2 * kBeat) } };
}

void VoiceCensus::render (EngineRig& rig, int numSamples)
{
    rig.renderBlocks (numSamples,
                      [this] (int start, int length)
                      {
                          const juce::int64 blockEnd = rendered + start + length;
                          // Kept apart from lastStamp during the scan: raising lastStamp at once
                          // would hide other voices started in the same block that carry lower
                          // stamps.
                          int newest = lastStamp;
                          for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
                          {
                              for (int v = 0; v < KelvoProcessor::kVoicesPerTrack; ++v)
                              {
                                  const auto& voice = kelvo.voicePool.voices[t][v];
                                  if (voice.buffer == nullptr || voice.stamp <= lastStamp)
                                      continue; // never started, or seen after an earlier block
                                  // Output samples played so far, from the distance read at the voice's own speed.
                                  const auto played = (juce::int64) std::llround ((voice.pos - voice.regionStart) /
                                                                                  std::abs (voice.rate));
                                  StartedVoice seen;
                                  seen.track = t;
                                  seen.voice = v;
                                  // A voice at rate 2 that has read 400 frames has played 200
                                  // samples; if the block ends at 1024, it started at 824.
                                  seen.start = blockEnd - played;
                                  seen.gain = voice.gain;
                                  // The gate counts down while the voice plays, so adding the
                                  // samples played gives back its length at the start.
                                  seen.hold = voice.hold < 0 ? -1 : voice.hold + (int) played;
                                  seen.rate = voice.rate;
                                  seen.note = voice.note;
                                  seen.regionStart = voice.regionStart;
                                  seen.regionEnd = voice.regionEnd;
                                  seen.endedInItsBlock = ! voice.active;
                                  EXPECT_FALSE (seen.endedInItsBlock)
                                      << "a voice of track " << t << " ended in its first block";
                                  started.push_back (seen);
                                  newest = std::max (newest, voice.stamp);
                              }
                          }
                          lastStamp = newest;
                      });
    rendered += numSamples;
    // Voices are found in pool order, so they are sorted by start and then by track; ofTrack()
    // keeps that order.
    std::sort (started.begin(), started.end(),
               [] (const StartedVoice& a, const StartedVoice& b)
               { return a.start < b.start || (a.start == b.start && a.track < b.track); });
}

std::vector<StartedVoice> VoiceCensus::ofTrack (int track) const
{
    std::vector<StartedVoice> out;
    for (const auto& s : started)
        if (s.track == track)
            out.push_back (s);
    return out;
}

void EngineTest::SetUp()
{
    ProcessorTest::SetUp();
    // Stopped before any sound is installed, so no background load can replace a test's sound.
    processor->sampleLoader.stopThread (2000);
    rig = std::make_unique<EngineRig> (*processor);
    rig->prepare (48000.0, 512);
}

void EngineTest::TearDown()
{
    // The rig's destructor still calls the processor, so it goes before the base class tears down.
    rig.reset();
    ProcessorTest::TearDown();
}

void EngineTest::clearPattern (int track) { processor->pattern.activeMask[track].store (0); }

void EngineTest::keepOnlyTracks (std::initializer_list<int> tracks)
{
    for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
        if (std::find (tracks.begin(), tracks.end(), t) == tracks.end())
            clearPattern (t);
}

void EngineTest::setSteps (int track, std::initializer_list<int> steps)
{
    // Bit s stands for step s, so steps 0 and 4 give 17. Steps must lie in 0 to 31, and the new
    // mask replaces the old one.
    juce::uint32 mask = 0;
    for (int s : steps)
        mask |= 1u << s;
    processor->pattern.activeMask[track].store (mask);
}
} // namespace kelvotest
