#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>

// Marks parameters the user touched on the message thread, for the undo watch. Host automation
// and restores arrive on other threads and never mark anything.
struct UndoParamWatch : juce::AudioProcessorParameter::Listener
{
    std::unique_ptr<std::atomic<bool>[]> touched; // by parameter index
    int count = 0;

    void resize (int numParameters);
    bool isTouched (int parameterIndex) const;
    void clear();
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
};
