#include "samples/SampleBank.h"
#include "support/AudioFiles.h"
#include "support/EngineRig.h"

namespace
{
using FactoryKitThreads = kelvotest::ProcessorTest;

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
} // namespace

TEST_F (FactoryKitThreads, FourBarsOfTheDefaultPatternWithFactorySounds)
{
    // A factory kit of short tones for the kick, the closed hat and the snare; a new processor
    // requests it as it starts and the loader fills the slots.
    for (int slot : { 0, 1, 3 })
        ASSERT_TRUE (kelvotest::writeSineFile (SampleBank::factoryFolder (slot).getChildFile ("Tone.wav"), 48000.0, 1,
                                               16, 0.1, 600.0 + 300.0 * slot, 0.8f));
    processor = std::make_unique<KelvoProcessor>();
    ASSERT_TRUE (slotsReady (*processor, { 0, 1, 3 }, 20000));

    const int end = 16 * 24000;
    kelvotest::EngineRig rig (*processor);
    rig.offline = true;
    for (const auto& lane : kelvotest::defaultPatternLanes())
    {
        juce::AudioBuffer<float> reference;
        for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
            setParam ("mute" + juce::String (t), t == lane.track ? 0.0f : 1.0f);
        for (int blockSize : { 4096, 511, 64, 1 })
        {
            rig.prepare (48000.0, blockSize);
            rig.transport = {};
            rig.transport.playing = false;
            rig.render (blockSize); // the mutes take hold before the transport starts
            rig.transport.playing = true;
            const auto out = rig.render (end);
            EXPECT_EQ (kelvotest::voiceStarts (out.getReadPointer (0), end), lane.starts)
                << "track " << lane.track << ", block " << blockSize;
            if (reference.getNumSamples() == 0)
                reference.makeCopyOf (out);
            for (int i = 0; i < end; ++i)
                ASSERT_NEAR (out.getSample (0, i), reference.getSample (0, i), 1.0e-6f)
                    << "track " << lane.track << ", block " << blockSize << ", sample " << i;
        }
    }
}
