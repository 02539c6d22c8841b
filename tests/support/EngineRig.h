#pragma once
#include <functional>
#include <vector>
#include <gtest/gtest.h>
#include "support/ProcessorFixture.h"

namespace kelvotest
{
// A beat and a sixteenth (a step of a pattern) in samples, at the rig's 120 BPM and 48 kHz.
constexpr int kBeat = 24000;
constexpr int kSixteenth = kBeat / 4;

// Plays a processor's audio callback as a host does: a play head with tempo, song position, play
// state and offline flag, blocks of a chosen size and MIDI timed from the start of each render.
class EngineRig
{
public:
    struct Transport
    {
        bool hasPosition = true; // false: the play head reports nothing
        bool playing = true;
        double bpm = 120.0; // 0 or less: no tempo reported
        double ppq = 0.0;   // song position of the next sample rendered
    };

    explicit EngineRig (KelvoProcessor& processor);
    ~EngineRig();

    void prepare (double sampleRate, int blockSize);

    // Renders numSamples in blocks, rolling the song position on while playing.
    juce::AudioBuffer<float> render (int numSamples, const juce::MidiBuffer& midi = {});
    // Runs one host block in place: the play head shows the transport, which then rolls on.
    void processBlock (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi);
    // Renders numSamples in blocks and calls `afterBlock` with each block's first sample (counted
    // from the start of this render) and length after the block.
    void renderBlocks (int numSamples, const std::function<void (int start, int length)>& afterBlock);

    double samplesPerBeat() const { return 60.0 / transport.bpm * sampleRate; }

    Transport transport;
    double sampleRate = 48000.0;
    int blockSize = 512;
    int outputChannels = 2;
    bool offline = false; // the host renders faster than real time (set before prepare)

private:
    struct PlayHead;
    KelvoProcessor& kelvo;
    std::unique_ptr<PlayHead> playHead;
};

// A sound for a slot: numSamples frames at the given rate, every channel from shape(frame).
SampleBuffer::Ptr makeSound (int numSamples, const std::function<float (int)>& shape, int channels = 1,
                             double sampleRate = 48000.0);
// A cosine burst: full level at its first frame, so a voice's start shows at once.
SampleBuffer::Ptr makeBurst (int numSamples, double frequency = 1000.0, float level = 0.8f);
// Installs a sound into a slot as the loader would. Stop the loader first so nothing overrides it.
void installSound (KelvoProcessor& processor, int slot, SampleBuffer::Ptr sound);

// Where sounds start in a channel: each run of samples above the threshold after at least `quiet`
// samples below it. A voice's first sample is silent (its declick), so a voice that starts at sample
// s shows first at s + 1: the onsets returned are those starts.
std::vector<int> voiceStarts (const float* samples, int numSamples, float threshold = 1.0e-4f, int quiet = 1000);

// The voice starts of one track of the default pattern, from song position 0 at 120 BPM and 48 kHz.
struct PatternLane
{
    int track = 0;
    std::vector<int> starts;
};

// The tracks that play in the default pattern over four bars (16 * 24000 samples): the kick on every
// beat, the closed hat between them, the snare on beats 2 and 4.
std::vector<PatternLane> defaultPatternLanes();

// One voice seen after the block that started it.
struct StartedVoice
{
    int track = 0;
    int voice = 0;
    juce::int64 start = 0; // sample of the render at which it started
    float gain = 0.0f;
    int hold = -1; // its gate in samples at the start; -1 a one-shot
    double rate = 0.0;
    int note = -1;
    int regionStart = 0, regionEnd = 0;
    bool endedInItsBlock = false; // seen only after it ended: its start cannot be told
};

// Records every voice started by the sequencer, pads or MIDI while rendering. Works for sample voices
// that play forward at a steady speed and still sound at the end of the block that started them: the
// start is worked out from how far the voice has read.
class VoiceCensus
{
public:
    explicit VoiceCensus (KelvoProcessor& processor) : kelvo (processor) {}
    void render (EngineRig& rig, int numSamples);
    std::vector<StartedVoice> ofTrack (int track) const;

    std::vector<StartedVoice> started;

private:
    KelvoProcessor& kelvo;
    juce::int64 rendered = 0;
    int lastStamp = -1;
};

// A processor with its loader stopped (slots filled by installSound) and a rig at 48 kHz.
class EngineTest : public ProcessorTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Leaves only the given tracks' step masks; every other track is emptied.
    void keepOnlyTracks (std::initializer_list<int> tracks);
    void clearPattern (int track);
    void setSteps (int track, std::initializer_list<int> steps);

    std::unique_ptr<EngineRig> rig;
};
} // namespace kelvotest
