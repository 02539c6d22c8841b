// kelvo-lv2-ttl: writes the parameter descriptions of a built LV2 bundle's dsp.ttl again from the
// plug-in's parameter layout. The LV2 target runs it once the framework has written the bundle.
#include <iostream>

#include "processor/PluginProcessor.h"
#include "tools/lv2-description/Lv2ParameterTurtle.h"

namespace
{
// Holds the plug-in's parameters without the rest of the processor: no worker threads, no user folders.
struct LayoutHolder : juce::AudioProcessor
{
    LayoutHolder() : tree (*this, nullptr, "Kelvo", KelvoProcessor::createParameterLayout()) {}

    const juce::String getName() const override { return "Kelvo"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};

int fail (const juce::String& message)
{
    std::cerr << "kelvo-lv2-ttl: " << message << "\n";
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kelvo-lv2-ttl <bundle>/dsp.ttl\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    if (! file.existsAsFile())
        return fail ("no description at " + file.getFullPathName());

    auto turtle = file.loadFileAsString();
    LayoutHolder holder;
    if (const auto result = lv2description::rewriteParameters (turtle, holder.getParameters()); result.failed())
        return fail (file.getFullPathName() + ": " + result.getErrorMessage());

    // Written beside the bundle's file and moved over it, so a failed write leaves the old description.
    juce::TemporaryFile temporary (file);
    if (! temporary.getFile().replaceWithText (turtle, false, false, "\n") ||
        ! temporary.overwriteTargetFileWithTemporary())
        return fail ("can't write " + file.getFullPathName());
    return 0;
}
