#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

// Sets a parameter the way a producer's own gesture does: begin the change gesture, set the normalised form of
// the raw value and tell the host, end the gesture. A parameter the tree does not know is skipped (false).
inline bool setParameterWithGesture (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float raw)
{
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return false;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
    parameter->endChangeGesture();
    return true;
}

// A parameter's raw value, or fallback when the tree does not know it.
inline float rawParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                           float fallback = 0.0f)
{
    const auto* value = tree.getRawParameterValue (id);
    return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
}
