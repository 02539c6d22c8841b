#pragma once

// Multiplies a channel by a gain that moves linearly from startGain towards endGain across the
// block, the way juce::AudioBuffer::applyGainRamp does: a constant gain of 1 leaves the samples
// untouched and a constant gain of 0 writes exact zeros.
inline void applyGainRamp (float* samples, int numSamples, float startGain, float endGain)
{
    if (startGain == endGain)
    {
        if (startGain == 1.0f)
            return;
        for (int i = 0; i < numSamples; ++i)
            samples[i] = startGain == 0.0f ? 0.0f : samples[i] * startGain;
        return;
    }
    const float increment = (endGain - startGain) / (float) numSamples;
    float gain = startGain;
    for (int i = 0; i < numSamples; ++i)
    {
        samples[i] *= gain;
        gain += increment;
    }
}
