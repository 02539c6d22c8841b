#pragma once
#include <gtest/gtest.h>
#include "processor/PluginProcessor.h"
#include "support/Sandbox.h"

namespace kelvotest
{
// A fresh processor in an empty sandbox home (no factory sounds unless a test adds them first).
class ProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Sandbox::clearHome();
        processor = std::make_unique<KelvoProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
        Sandbox::clearHome();
    }

    // Sets a parameter in its own units, as a host would.
    void setParam (const juce::String& id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float paramValue (const juce::String& id) { return processor->parameters.getRawParameterValue (id)->load(); }

    // Stops the sample loader and the slot renderer, for tests that fill the slots by hand: neither may then
    // replace what the test installs.
    void stopSlotWorkers()
    {
        processor->sampleLoader.stopThread (2000);
        processor->slotRenderer.signalThreadShouldExit();
        processor->slots.renderWake.signal();
        processor->slotRenderer.stopThread (2000);
    }

    std::unique_ptr<KelvoProcessor> processor;
};
} // namespace kelvotest
