#include <gtest/gtest.h>

#include "host/HeadlessHost.h"
#include "support/AudioFiles.h"
#include "support/Sandbox.h"
#include "support/Signals.h"

namespace
{
using kelvotest::kTestRate;
constexpr int kHostBlock = 512;

// An offline render (a bounce) of the kick track, whose default pattern fires on the first step.
class OfflineRenderThreads : public ::testing::Test
{
protected:
    void SetUp() override { kelvotest::Sandbox::clearHome(); }
    void TearDown() override
    {
        host.reset();
        kelvotest::Sandbox::clearHome();
    }

    void start (double sampleSeconds, float stretch)
    {
        const auto file = kelvotest::Sandbox::home().getChildFile ("hit.wav");
        ASSERT_TRUE (kelvotest::writeSineFile (file, kTestRate, 1, 24, sampleSeconds, 220.0, 0.8f));
        host = std::make_unique<HeadlessHost>();
        host->loadSample (0, file);
        juce::String error;
        ASSERT_TRUE (host->setParameter ("stretch0", stretch, error)) << error;

        HeadlessHost::Transport transport;
        transport.sampleRate = kTestRate;
        transport.blockSize = kHostBlock;
        transport.offline = true;
        host->prepare (transport);
    }

    std::unique_ptr<HeadlessHost> host;
};
} // namespace

TEST_F (OfflineRenderThreads, TheFirstBlockAfterAStretchChangePlaysTheStretchedRender)
{
    start (0.25, 3.0f);
    auto& processor = host->processor();

    juce::AudioBuffer<float> out;
    host->render (out, kHostBlock);
    // By the time the first offline block returns, the slot plays its final render.
    const auto playable = processor.slots.getPlayableBuffer (0);
    ASSERT_NE (playable, nullptr);
    EXPECT_EQ (playable->stretch, (double) processor.parameters.getRawParameterValue ("stretch0")->load());
    EXPECT_NEAR (playable->numSamples, 3 * 12000, 2);
    EXPECT_EQ (playable->sourceNumSamples, 12000);

    // The hit on the first step plays that render: it sounds on well past the quarter second of its
    // source.
    juce::AudioBuffer<float> rest;
    host->render (rest, (int) kTestRate);
    const int from = (int) (0.45 * kTestRate), count = (int) (0.2 * kTestRate);
    EXPECT_GT (kelvotest::rms (rest.getReadPointer (0, from), count), 0.01);
}

TEST_F (OfflineRenderThreads, ASourceTooShortToRenderDoesNotHoldTheFirstBlock)
{
    start (32 / kTestRate, 2.0f);
    ASSERT_TRUE (host->waitForSamples (10000));

    juce::AudioBuffer<float> out;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    host->render (out, kHostBlock);
    // A renderer that kept retrying the slot would hold the block for a full minute.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 10000.0);
    const auto playable = host->processor().slots.getPlayableBuffer (0);
    ASSERT_NE (playable, nullptr);
    EXPECT_EQ (playable->numSamples, 32);
    EXPECT_EQ (playable->stretch, 1.0) << "the source itself plays";
}
