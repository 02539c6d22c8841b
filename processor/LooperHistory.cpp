#include "processor/LooperHistory.h"
#include "processor/PluginProcessor.h"
#include <algorithm>

namespace
{
// Copies a run of the track into the history from position q on, wrapping at its end.
void record (juce::AudioBuffer<float>& history, int64_t q, const float* left, const float* right, int count)
{
    const int size = history.getNumSamples();
    int at = (int) LooperState::floorMod (q, size);
    for (int done = 0; done < count;)
    {
        const int chunk = std::min (count - done, size - at);
        history.copyFrom (0, at, left + done, chunk);
        history.copyFrom (1, at, right + done, chunk);
        done += chunk;
        at = 0;
    }
}

// Replaces a run of the track by the replay from position q on.
void replay (LooperState& state, const juce::AudioBuffer<float>& history, int64_t q, double hostRate, float* left,
             float* right, int count)
{
    const int64_t size = history.getNumSamples();
    const float* historyLeft = history.getReadPointer (0);
    const float* historyRight = history.getReadPointer (1);
    const int64_t segment = state.segment;
    // The audio that led into the capture's start blends in over the segment's last samples, so the
    // wrap back to the start is as smooth as the capture's own beginning.
    const int64_t fade = segment >= 4 ? std::min<int64_t> (segment / 4, looperHistory::kWrapFadeMax) : 0;
    const auto gainStep = (float) (1.0 / (looperHistory::kGainGlideSeconds * std::max (hostRate, 1.0)));

    for (int i = 0; i < count; ++i, ++q)
    {
        if (state.gain < state.gainTarget)
            state.gain = std::min (state.gainTarget, state.gain + gainStep);
        else
            state.gain = std::max (state.gainTarget, state.gain - gainStep);

        const int64_t phase = LooperState::floorMod (q - state.base, segment);
        const auto at = (size_t) LooperState::floorMod (state.base + phase, size);
        float l = historyLeft[at], r = historyRight[at];
        if (phase >= segment - fade)
        {
            const float x = (float) (phase - (segment - fade) + 1) / (float) fade;
            const auto lead = (size_t) LooperState::floorMod (state.base - (segment - phase), size);
            l = (1.0f - x) * l + x * historyLeft[lead];
            r = (1.0f - x) * r + x * historyRight[lead];
        }
        left[i] = state.gain * l;
        right[i] = state.gain * r;
    }
}
} // namespace

void looperHistory::process (LooperState& state, juce::AudioBuffer<float>& history, int64_t historyPos, double hostRate,
                             float* left, float* right, int numSamples)
{
    if (history.getNumSamples() <= 0 || history.getNumChannels() < 2)
        return;

    const bool armed = state.replayFrom >= 0 && state.segment > 0;
    for (int i = 0; i < numSamples;)
    {
        const int64_t q = historyPos + i;
        if (armed && q >= state.replayFrom && q < state.replayUntil)
        {
            const int end = (int) std::min<int64_t> (numSamples, state.replayUntil - historyPos);
            replay (state, history, q, hostRate, left + i, right + i, end - i);
            i = end;
        }
        else
        {
            // Recording, up to the replay's start when it begins later in this block.
            int end = numSamples;
            if (armed && q < state.replayFrom)
                end = (int) std::min<int64_t> (numSamples, state.replayFrom - historyPos);
            record (history, q, left + i, right + i, end - i);
            state.gain = state.gainTarget;
            i = end;
        }
    }
}

void KelvoProcessor::runLooperHistory (int t, const EngineBlock& block, float* left, float* right)
{
    looperHistory::process (chain.loopers[t], chain.historyBuffers[t], chain.historyPos, hostRate, left, right,
                            block.n);
}
