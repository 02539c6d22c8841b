#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "samples/SampleBank.h"
#include "support/AudioFiles.h"
#include "support/Sandbox.h"

using Status = KelvoProcessor::SampleStatus;

namespace
{
// Factory sounds for tracks 0 to 2, loaded by a fresh processor whose loader is then stopped, so that
// every later request stays visible as it was made.
class SampleRestore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kelvotest::Sandbox::clearHome();
        for (int s = 0; s < 3; ++s)
            ASSERT_TRUE (
                kelvotest::writeSineFile (SampleBank::factoryFolder (s).getChildFile ("f.wav"), 48000, 1, 16, 0.1));
        processor = std::make_unique<KelvoProcessor>();
        ASSERT_TRUE (processor->slots.samplesSettled.wait (10000));
        processor->sampleLoader.stopThread (2000);
    }

    void TearDown() override
    {
        processor.reset();
        kelvotest::Sandbox::clearHome();
    }

    juce::uint32 generation (int slot)
    {
        const juce::ScopedLock lock (processor->slots.loaderLock);
        return processor->slots.slotRequestGen[slot];
    }

    void set (const juce::String& key, const juce::var& value)
    {
        processor->parameters.state.setProperty (key, value, nullptr);
    }

    std::unique_ptr<KelvoProcessor> processor;
};
} // namespace

TEST_F (SampleRestore, SlotsWithoutASoundFallBackToTheirFactorySound)
{
    set ("sampleSize2", 1234); // size and crop alone name no sound
    set ("sampleCrop2", 5.0);
    set ("sampleRecipe1", "kvdrum 3\nkind=snare\n");
    set ("samplePath0", "/elsewhere/kick.wav");
    set ("sampleSize0", "4321 bytes");
    set ("sampleCrop0", "12.5");
    processor->restoreSamplesFromState();

    const auto kick = processor->slots.getSlotRef (0);
    EXPECT_EQ (kick.path, "/elsewhere/kick.wav");
    EXPECT_EQ (kick.size, 4321);
    EXPECT_EQ (kick.crop, 12.5);

    const auto recipe = processor->slots.getSlotRef (1);
    EXPECT_EQ (recipe.recipe, "kvdrum 3\nkind=snare\n");
    EXPECT_TRUE (recipe.path.isEmpty());

    const auto factory = processor->slots.getSlotRef (2);
    const auto file = SampleBank::factoryFolder (2).getChildFile ("f.wav");
    EXPECT_EQ (factory.path, file.getFullPathName());
    EXPECT_EQ (factory.rel, "Factory Sounds/Open hh/f.wav");
    EXPECT_EQ (factory.size, file.getSize());
    EXPECT_EQ (factory.crop, -1.0);

    // Slot 2 already holds its factory sound from construction, so it is not requested again.
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ (processor->slots.getSlotStatus (s), s == 2 ? Status::ready : Status::loading) << s;
    for (int s = 3; s < 8; ++s)
    {
        EXPECT_EQ (processor->slots.getSlotStatus (s), Status::empty) << s;
        EXPECT_TRUE (processor->slots.getSlotRef (s).isEmpty()) << s;
    }
}

TEST_F (SampleRestore, ApplyingTheSameStateAgainRequestsNothingNew)
{
    set ("samplePath4", "/x/clap.wav");
    processor->restoreSamplesFromState();
    juce::uint32 before[8];
    for (int s = 0; s < 8; ++s)
        before[s] = generation (s);

    processor->restoreSamplesFromState();
    // Slots holding a sound keep it; empty slots are requested again, as an empty slot never holds
    // "the same sound".
    const bool holdsSound[8] = { true, true, true, false, true, false, false, false };
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ (generation (s), before[s] + (holdsSound[s] ? 0 : 1)) << s;

    set ("samplePath4", "/x/other.wav");
    processor->restoreSamplesFromState();
    EXPECT_EQ (generation (4), before[4] + 1);
    EXPECT_EQ (generation (0), before[0]);
}
