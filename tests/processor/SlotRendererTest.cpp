#include <gtest/gtest.h>
#include <atomic>
#include <cmath>

#include "samples/Resynthesis.h"
#include "support/ProcessorFixture.h"
#include "support/Signals.h"

using BufferPtr = KelvoProcessor::SampleBufferPtr;

namespace
{
using kelvotest::kTestRate;
constexpr int kSettleMs = 120000; // generous: renders run many times slower under the thread checker
// A render that does not survive a pass: text the recipe renderer does not know renders to nothing.
const char* const kUnrenderableRecipe = "not a recipe";

// A source whose destruction the test can see.
struct WatchedBuffer : KelvoProcessor::SampleBuffer
{
    explicit WatchedBuffer (std::atomic<bool>& flag) : destroyed (flag) {}
    ~WatchedBuffer() override { destroyed.store (true); }
    std::atomic<bool>& destroyed;
};

// A tone with a few noisy hits on it, so renders meet both partials and onsets.
void fillSource (KelvoProcessor::SampleBuffer& b, int frames, int channels, double rate)
{
    b.audio.setSize (channels, frames);
    juce::Random random (frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            const double hit = std::exp (-std::fmod (t, 0.5) * 30.0) * (random.nextFloat() - 0.5f);
            b.audio.setSample (c, i,
                               (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) + hit));
        }
    b.numChannels = channels;
    b.numSamples = frames;
    b.sampleRate = rate;
}

BufferPtr makeSource (double seconds, int channels = 1, double rate = kTestRate, const juce::String& recipe = {})
{
    BufferPtr b = new KelvoProcessor::SampleBuffer();
    fillSource (*b, (int) std::lround (seconds * rate), channels, rate);
    b->recipe = recipe;
    return b;
}

// The renderer against a processor whose loader has served its start-up requests and stopped: the
// test installs sources itself, as the loader would.
class RendererThreads : public kelvotest::ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        ASSERT_TRUE (processor->slots.samplesSettled.wait (10000));
        processor->sampleLoader.stopThread (2000);
        ASSERT_TRUE (settle());
    }

    void TearDown() override
    {
        ProcessorTest::TearDown();
        retired.clear();
    }

    // Swaps the slot's source as the loader's install does, keeps the replaced one alive as the loader
    // would, and wakes the renderer.
    void install (int slot, BufferPtr buffer)
    {
        BufferPtr replaced;
        {
            const juce::SpinLock::ScopedLockType lock (processor->slots.slotLock);
            replaced = processor->slots.slotSource[slot];
            processor->slots.slotSource[slot] = buffer;
        }
        if (replaced != nullptr)
            retired.add (replaced);
        processor->slots.renderWake.signal();
    }

    // Waits, as an offline start does, until the renderer has finished two whole passes.
    bool settle (int timeoutMs = kSettleMs)
    {
        const int target = processor->slots.renderGeneration.load() + 2;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (processor->slots.renderGeneration.load() < target)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            processor->slots.renderWake.signal();
            processor->slots.rendersSettled.wait (20);
        }
        return true;
    }

    // Waits until the renderer has started a render (it resets rendersSettled as it does).
    bool renderStarted (int timeoutMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (processor->slots.rendersSettled.wait (0))
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (1);
        }
        return true;
    }

    BufferPtr sourceOf (int slot)
    {
        const juce::SpinLock::ScopedLockType lock (processor->slots.slotLock);
        return processor->slots.slotSource[slot];
    }

    BufferPtr rendered (int slot)
    {
        const juce::SpinLock::ScopedLockType lock (processor->slots.slotLock);
        return processor->slots.slotRendered[slot];
    }

    // A long resynthesis of slot 0: stereo, at the longest length the stretch allows, with a formant
    // shift, so that it runs long enough to be interrupted.
    void startLongRender (float pitch)
    {
        setParam ("resynth0", 1.0f);
        setParam ("formant0", 4.0f);
        setParam ("pitch0", pitch);
        install (0, makeSource (8.0, 2));
    }

    juce::ReferenceCountedArray<KelvoProcessor::SampleBuffer> retired;
};
} // namespace

TEST_F (RendererThreads, RendersFollowTheWishAndItsCaps)
{
    struct Case
    {
        double seconds;
        int channels;
        double rate;
        float stretch;
        bool resynth;
        float pitch;
        double renderedStretch; // 0: no render, the source plays
    };
    // One case per slot, all rendered in the same passes.
    const Case cases[] = {
        { 1.0, 1, 48000.0, 2.0f, false, 5.0f, 2.0 },            // pitch does not count without resynthesis
        { 3.0, 2, 44100.0, 8.0f, false, 0.0f, 5.0 },            // capped at 15 s; the source's rate is kept
        { 20.0, 1, 48000.0, 2.0f, false, 0.0f, 0.0 },           // too long to stretch
        { 20.0, 1, 48000.0, 0.5f, false, 0.0f, 0.5 },           // ... but not to shrink
        { 14.9995, 1, 48000.0, 2.0f, false, 0.0f, 0.0 },        // capped within the tolerance of 1
        { 14.99, 1, 48000.0, 2.0f, false, 0.0f, 15.0 / 14.99 }, // capped just outside it
        { 1.0, 1, 48000.0, 1.0f, true, 3.0f, 1.0 },             // resynthesized at its own length
        { 1.0, 2, 48000.0, 1.0f, false, 3.0f, 0.0 },            // nothing to do
    };

    BufferPtr sources[8];
    for (int slot = 0; slot < 8; ++slot)
    {
        const auto& c = cases[slot];
        const auto s = juce::String (slot);
        setParam ("stretch" + s, c.stretch);
        setParam ("resynth" + s, c.resynth ? 1.0f : 0.0f);
        setParam ("pitch" + s, c.pitch);
        sources[slot] = makeSource (c.seconds, c.channels, c.rate);
        install (slot, sources[slot]);
    }
    ASSERT_TRUE (settle());

    for (int slot = 0; slot < 8; ++slot)
    {
        SCOPED_TRACE (slot);
        const auto& c = cases[slot];
        const auto& source = *sources[slot];
        const auto playable = processor->slots.getPlayableBuffer (slot);
        if (c.renderedStretch == 0.0)
        {
            EXPECT_EQ (rendered (slot), nullptr);
            EXPECT_EQ (playable.get(), &source);
            continue;
        }

        ASSERT_NE (playable, nullptr);
        ASSERT_NE (playable.get(), &source);
        const double stretch = c.renderedStretch == (double) c.stretch
                                   ? (double) paramValue ("stretch" + juce::String (slot))
                                   : c.renderedStretch;
        EXPECT_NEAR (playable->stretch, stretch, 1.0e-12);
        EXPECT_NEAR (playable->numSamples, source.numSamples * stretch, 2.0 + source.numSamples * 1.0e-4);
        EXPECT_EQ (playable->audio.getNumSamples(), playable->numSamples);
        EXPECT_EQ (playable->numChannels, c.channels);
        EXPECT_EQ (playable->audio.getNumChannels(), c.channels);
        EXPECT_EQ (playable->sampleRate, c.rate);
        EXPECT_EQ (playable->sourceNumSamples, source.numSamples);
        EXPECT_EQ (playable->source, &source);
        EXPECT_EQ (playable->resynth, c.resynth);
        EXPECT_EQ (playable->pitch, c.resynth ? paramValue ("pitch" + juce::String (slot)) : 0.0f);
        EXPECT_TRUE (playable->recipe.isEmpty());
        EXPECT_FALSE (playable->hasFM);
        const auto* left = playable->audio.getReadPointer (0);
        EXPECT_GT (kelvotest::rms (left, playable->numSamples), 0.05) << "a render carries sound";
    }
}

TEST_F (RendererThreads, ARenderIsWithdrawnOnceItIsNoLongerWished)
{
    setParam ("stretch4", 2.0f);
    const auto source = makeSource (0.5);
    install (4, source);
    ASSERT_TRUE (settle());
    ASSERT_NE (rendered (4), nullptr);

    setParam ("stretch4", 1.0f);
    ASSERT_TRUE (settle());
    EXPECT_EQ (rendered (4), nullptr);
    EXPECT_EQ (processor->slots.getPlayableBuffer (4), source);

    // Without a source nothing is rendered and any earlier render goes.
    setParam ("stretch4", 3.0f);
    ASSERT_TRUE (settle());
    ASSERT_NE (rendered (4), nullptr);
    install (4, nullptr);
    ASSERT_TRUE (settle());
    EXPECT_EQ (rendered (4), nullptr);
    EXPECT_EQ (processor->slots.getPlayableBuffer (4), nullptr);
}

TEST_F (RendererThreads, ANewSourcesOldRenderNeverPlays)
{
    setParam ("stretch2", 2.0f);
    install (2, makeSource (0.5));
    ASSERT_TRUE (settle());
    const auto oldRender = rendered (2);
    ASSERT_NE (oldRender, nullptr);

    // Until the renderer has handled the new source, the slot plays that source as it is.
    const auto second = makeSource (0.25);
    {
        const juce::SpinLock::ScopedLockType lock (processor->slots.slotLock);
        retired.add (processor->slots.slotSource[2]);
        processor->slots.slotSource[2] = second;
    }
    EXPECT_EQ (processor->slots.getPlayableBuffer (2), second);

    processor->slots.renderWake.signal();
    ASSERT_TRUE (settle());
    const auto playable = processor->slots.getPlayableBuffer (2);
    EXPECT_EQ (playable->source, second.get());
    EXPECT_EQ (playable->sourceNumSamples, second->numSamples);
}

TEST_F (RendererThreads, TurningAKnobMidRenderAbandonsTheRender)
{
    startLongRender (2.0f);
    ASSERT_TRUE (renderStarted());
    setParam ("pitch0", -2.0f);
    const float wanted = paramValue ("pitch0");

    // The render for the first pitch is never published; the one for the second is.
    const int target = processor->slots.renderGeneration.load() + 2;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) kSettleMs;
    while (processor->slots.renderGeneration.load() < target && juce::Time::getMillisecondCounter() < end)
    {
        if (const auto r = rendered (0))
            ASSERT_EQ (r->pitch, wanted) << "a render of a superseded wish was published";
        processor->slots.renderWake.signal();
        juce::Thread::sleep (1);
    }
    ASSERT_GE (processor->slots.renderGeneration.load(), target);
    const auto r = rendered (0);
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->pitch, wanted);
    EXPECT_TRUE (r->resynth);
    EXPECT_EQ (processor->slots.getPlayableBuffer (0), r);
}

TEST_F (RendererThreads, ANewSourceMidRenderAbandonsTheRender)
{
    startLongRender (0.0f);
    ASSERT_TRUE (renderStarted());
    const auto first = sourceOf (0);
    const auto second = makeSource (0.5, 2);
    install (0, second);

    const int target = processor->slots.renderGeneration.load() + 2;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) kSettleMs;
    while (processor->slots.renderGeneration.load() < target && juce::Time::getMillisecondCounter() < end)
    {
        if (const auto r = rendered (0))
            ASSERT_NE (r->source, first.get()) << "a render of a replaced source was published";
        processor->slots.renderWake.signal();
        juce::Thread::sleep (1);
    }
    ASSERT_GE (processor->slots.renderGeneration.load(), target);
    const auto r = rendered (0);
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->source, second.get());
    EXPECT_EQ (r->sourceNumSamples, second->numSamples);
}

TEST_F (RendererThreads, RendersThatGiveNothingSettleWithoutSpinning)
{
    // Too short to resynthesize, and a recipe the recipe renderer cannot render: both come back
    // empty without having been stopped.
    setParam ("stretch0", 2.0f);
    install (0, makeSource (32 / kTestRate));
    setParam ("pitch1", 3.0f);
    install (1, makeSource (0.2, 1, kTestRate, kUnrenderableRecipe));

    ASSERT_TRUE (settle (5000)) << "passes must keep settling";
    EXPECT_EQ (rendered (0), nullptr);
    EXPECT_EQ (rendered (1), nullptr);

    // Once recorded as done, the slots are left alone: the renderer is back at its idle rate of one
    // pass per 100 ms sleep.
    const int before = processor->slots.renderGeneration.load();
    juce::Thread::sleep (500);
    EXPECT_LE (processor->slots.renderGeneration.load() - before, 8);
    EXPECT_TRUE (processor->slots.rendersSettled.wait (0));
}

TEST_F (RendererThreads, RecipeRendersWaitWhileAKnobIsHeld)
{
    install (3, makeSource (0.2, 1, kTestRate, kUnrenderableRecipe));
    ASSERT_TRUE (settle());

    processor->slots.holdRenders.store (true);
    setParam ("pitch3", 4.0f);
    processor->slots.renderWake.signal();
    juce::Thread::sleep (50);
    const int held = processor->slots.renderGeneration.load();
    juce::Thread::sleep (300);
    EXPECT_EQ (processor->slots.renderGeneration.load(), held) << "a deferred pass is not a settled one";

    processor->slots.holdRenders.store (false);
    EXPECT_TRUE (settle (5000));
}

TEST_F (RendererThreads, RecipeRendersWaitForTheWishToRest)
{
    install (3, makeSource (0.2, 1, kTestRate, kUnrenderableRecipe));
    ASSERT_TRUE (settle());

    // Passes already under way when the knob moves may still finish with the old wish, so the two passes
    // counted are those ending after the change: the second of them had to wait for it to rest.
    const auto changed = juce::Time::getMillisecondCounterHiRes();
    setParam ("stretch3", 2.0f);
    const int target = processor->slots.renderGeneration.load() + 2;
    processor->slots.renderWake.signal();
    while (processor->slots.renderGeneration.load() < target &&
           juce::Time::getMillisecondCounterHiRes() - changed < 10000.0)
        processor->slots.rendersSettled.wait (1);
    ASSERT_GE (processor->slots.renderGeneration.load(), target);
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - changed, 80.0);

    // Audio sources are not held back: their renders can be stopped at any time.
    install (4, makeSource (0.2));
    processor->slots.holdRenders.store (true);
    setParam ("stretch4", 2.0f);
    EXPECT_TRUE (settle (kSettleMs));
    EXPECT_NE (rendered (4), nullptr);
    processor->slots.holdRenders.store (false);
}

TEST_F (RendererThreads, AReplacedRenderIsHeldUntilNobodyElseHoldsIt)
{
    setParam ("stretch5", 2.0f);
    install (5, makeSource (0.5));
    ASSERT_TRUE (settle());
    auto firstRender = processor->slots.getPlayableBuffer (5); // as the audio thread holds it for a block
    ASSERT_NE (firstRender, nullptr);

    setParam ("stretch5", 3.0f);
    ASSERT_TRUE (settle());
    ASSERT_NE (rendered (5), firstRender);
    // Another holder besides this one: dropping it here never frees the buffer on this thread.
    EXPECT_EQ (firstRender->getReferenceCount(), 2);
}

TEST_F (RendererThreads, AReplacedSourceLivesWhileARenderNamesIt)
{
    std::atomic<bool> destroyed { false };
    setParam ("stretch3", 2.0f);
    BufferPtr first = new WatchedBuffer (destroyed);
    fillSource (*first, 24000, 1, kTestRate);
    install (3, first);
    ASSERT_TRUE (settle());
    ASSERT_NE (rendered (3), nullptr);

    // While slot 0's long render keeps the renderer away, the source of slot 3 is replaced and its
    // last outside holder lets go. The published render still names it, so it must stay alive: a new
    // source at the same address would otherwise be taken for the one the render was made from.
    startLongRender (0.0f);
    ASSERT_TRUE (renderStarted());
    install (3, makeSource (0.3));
    retired.removeObject (first.get());
    const auto* address = first.get();
    first = nullptr;
    {
        const juce::SpinLock::ScopedLockType lock (processor->slots.slotLock);
        ASSERT_EQ (processor->slots.slotRenderedFrom[3], address) << "the renderer reached slot 3 too soon";
    }
    EXPECT_FALSE (destroyed.load());

    ASSERT_TRUE (settle());
    EXPECT_TRUE (destroyed.load()) << "once the slot's new source is handled, the old one goes";
}

TEST_F (RendererThreads, StoppingTheProcessorAbandonsARunningRender)
{
    // The full render, timed on this thread, against a stop just after the same render has started. The
    // source is long so that the processor's own teardown stays a small part of the full render's time.
    const auto source = makeSource (20.0, 2);
    resynth::Settings wish;
    wish.on = true;
    wish.formant = 4.0;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (
        resynth::render (source->audio, source->numSamples, kTestRate, wish, [] { return false; }).wasRendered());
    const double fullRenderMs = juce::Time::getMillisecondCounterHiRes() - started;

    setParam ("resynth0", 1.0f);
    setParam ("formant0", 4.0f);
    install (0, source);
    ASSERT_TRUE (renderStarted());
    const auto stopping = juce::Time::getMillisecondCounterHiRes();
    processor.reset();
    // A render that ran on to its end would hold the stop for at least the whole render.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - stopping, 0.9 * fullRenderMs);
}
