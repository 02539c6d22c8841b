#include "support/EngineRig.h"

namespace
{
using PositionInfo = juce::AudioPlayHead::PositionInfo;

// The LV2 wrapper's play head: a position only in a block that carries the host's position message.
struct MessagePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return pending; }
    juce::Optional<PositionInfo> pending;
};

// The kick's onsets over four bars of the default pattern when the host sends one message, at the
// start, and none after, as an LV2 host does while its transport rolls on unchanged.
std::vector<int> kicksAfterOneMessage (juce::AudioProcessor::WrapperType wrapper, const PositionInfo& start)
{
    kelvotest::Sandbox::clearHome();
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto kelvo = std::make_unique<KelvoProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    kelvo->sampleLoader.stopThread (2000);
    for (int slot = 0; slot < KelvoProcessor::kNumTracks; ++slot)
        kelvotest::installSound (*kelvo, slot, slot == 0 ? kelvotest::makeBurst (4800) : nullptr);

    MessagePlayHead head;
    kelvo->setPlayHead (&head);
    constexpr int kBlock = 512, kFourBars = 16 * 24000;
    kelvo->setRateAndBufferSizeDetails (48000.0, kBlock);
    kelvo->prepareToPlay (48000.0, kBlock);

    std::vector<float> out;
    juce::AudioBuffer<float> block (2, kBlock);
    juce::MidiBuffer none;
    for (int done = 0; done < kFourBars; done += kBlock)
    {
        head.pending = done == 0 ? juce::Optional<PositionInfo> (start) : juce::nullopt;
        kelvo->processBlock (block, none);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + kBlock);
    }
    kelvo->setPlayHead (nullptr);
    kelvo.reset();
    kelvotest::Sandbox::clearHome();
    return kelvotest::voiceStarts (out.data(), (int) out.size());
}

PositionInfo rollingFromZero (bool withBeats)
{
    PositionInfo info;
    info.setBpm (120.0);
    info.setIsPlaying (true);
    info.setTimeInSamples (0);
    if (withBeats)
        info.setPpqPosition (0.0); // a host that sends the beat position (Ardour); jalv sends bar and frame
    return info;
}
} // namespace

TEST (Lv2Transport, PatternPlaysOnBetweenTheHostsPositionMessages)
{
    const auto kicks = kelvotest::defaultPatternLanes().front();
    ASSERT_EQ (kicks.track, 0);
    for (bool withBeats : { true, false })
        EXPECT_EQ (kicksAfterOneMessage (juce::AudioProcessor::wrapperType_LV2, rollingFromZero (withBeats)),
                   kicks.starts)
            << (withBeats ? "with" : "without") << " beat position";
}

TEST (Lv2Transport, OtherFormatsReadABlockWithoutPositionAsStopped)
{
    // Only the LV2 wrapper leaves blocks without a position while the host plays; elsewhere a missing
    // position means no transport, so the first block's kick is all that plays.
    EXPECT_EQ (kicksAfterOneMessage (juce::AudioProcessor::wrapperType_VST3, rollingFromZero (true)),
               std::vector<int> { 0 });
}
