#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

// The processor's parameter tree. A look-up by ID walks a tree map of strings, far too slow for the
// audio thread, which reads its parameters through ParamPointers instead; the look-ups made through
// this tree are counted per thread, so a test can hold a thread to that.
class ParameterTree : public juce::AudioProcessorValueTreeState
{
public:
    using juce::AudioProcessorValueTreeState::AudioProcessorValueTreeState;

    std::atomic<float>* getRawParameterValue (juce::StringRef parameterID) const noexcept
    {
        ++lookUpsOnThisThread;
        return juce::AudioProcessorValueTreeState::getRawParameterValue (parameterID);
    }

    juce::RangedAudioParameter* getParameter (juce::StringRef parameterID) const noexcept
    {
        ++lookUpsOnThisThread;
        return juce::AudioProcessorValueTreeState::getParameter (parameterID);
    }

    // Look-ups by ID made on the calling thread through any parameter tree, since the thread began.
    static int lookUpsMadeOnThisThread() { return lookUpsOnThisThread; }

private:
    static inline thread_local int lookUpsOnThisThread = 0;
};
