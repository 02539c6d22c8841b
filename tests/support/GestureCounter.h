/*
 * Listens to a processor for as long as it lives and tallies gesture begins and ends in two maps
 * keyed by parameter ID, so a test can check that they pair up.
 */
#pragma once
#include <map>
#include <juce_audio_processors/juce_audio_processors.h>

namespace kelvotest
{
// Counts the host change gestures each parameter begins and ends, by parameter ID, as a host sees them.
struct GestureCounter : juce::AudioProcessorListener
{
    std::map<juce::String, int> begins, ends;
    juce::AudioProcessor& processor;
    // Registers itself by address, so the processor must outlive the counter.
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }
    juce::String idOf (int index) const
    {
        // A parameter that carries no ID is counted under the empty string.
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        return p != nullptr ? p->paramID : juce::String();
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begins[idOf (index)];
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[idOf (index)]; }
};
} // namespace kelvotest
