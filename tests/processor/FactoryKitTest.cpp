#include "samples/SampleBank.h"
#include "support/AudioFiles.h"
#include "support/EngineRig.h"

namespace
{
bool slotsReady (KelvoProcessor& processor, std::initializer_list<int> slots, int timeoutMs)
{
    for (const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
         juce::Time::getMillisecondCounter() < deadline; juce::Thread::sleep (10))
    {
        const auto ready = [&] (int s)
        { return processor.slots.getSlotStatus (s) == KelvoProcessor::SampleStatus::ready; };
        if (std::all_of (slots.begin(), slots.end(), ready))
            return true;
    }
    return false;
}

// A factory kit of short tones for the kick, the closed hat and the snare; a new processor requests it as
// it starts and the loader fills the slots.
class FactoryKit : public kelvotest::ProcessorTest
{
protected:
    void startWithFactoryTones()
    {
        for (int slot : { 0, 1, 3 })
            ASSERT_TRUE (kelvotest::writeSineFile (SampleBank::factoryFolder (slot).getChildFile ("Tone.wav"), 48000.0,
                                                   1, 16, 0.1, 600.0 + 300.0 * slot, 0.8f));
        processor = std::make_unique<KelvoProcessor>();
        ASSERT_TRUE (slotsReady (*processor, { 0, 1, 3 }, 20000));
    }

    // Four bars of one lane of the default pattern alone, started from a stopped transport: its voice
    // starts must be the pattern's.
    juce::AudioBuffer<float> renderLane (kelvotest::EngineRig& rig, const kelvotest::PatternLane& lane, int blockSize)
    {
        for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
            setParam ("mute" + juce::String (t), t == lane.track ? 0.0f : 1.0f);
        rig.prepare (48000.0, blockSize);
        rig.transport = {};
        rig.transport.playing = false;
        rig.render (blockSize); // the mutes take hold before the transport starts
        rig.transport.playing = true;
        auto out = rig.render (kEnd);
        EXPECT_EQ (kelvotest::voiceStarts (out.getReadPointer (0), kEnd), lane.starts)
            << "track " << lane.track << ", block " << blockSize;
        return out;
    }

    static constexpr int kEnd = 16 * 24000;
};

// The loader's thread filling the kit, checked in the thread-sanitizer run; the block-size sweep on one
// thread is left to the other runs.
using FactoryKitThreads = FactoryKit;
} // namespace

TEST_F (FactoryKitThreads, TheLoaderFillsTheKitAndFourBarsPlayTheDefaultPattern)
{
    ASSERT_NO_FATAL_FAILURE (startWithFactoryTones());
    kelvotest::EngineRig rig (*processor);
    rig.offline = true;
    for (const auto& lane : kelvotest::defaultPatternLanes())
        renderLane (rig, lane, 4096);
}

TEST_F (FactoryKit, FourBarsOfTheDefaultPatternAreTheSameAtEveryBlockSize)
{
    ASSERT_NO_FATAL_FAILURE (startWithFactoryTones());
    kelvotest::EngineRig rig (*processor);
    rig.offline = true;
    for (const auto& lane : kelvotest::defaultPatternLanes())
    {
        const auto reference = renderLane (rig, lane, 4096);
        for (int blockSize : { 511, 64, 1 })
        {
            const auto out = renderLane (rig, lane, blockSize);
            for (int i = 0; i < kEnd; ++i)
                ASSERT_NEAR (out.getSample (0, i), reference.getSample (0, i), 1.0e-6f)
                    << "track " << lane.track << ", block " << blockSize << ", sample " << i;
        }
    }
}
