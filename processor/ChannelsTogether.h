#pragma once

// Runs step(channel, sample) over a block of one or two channels, the two channels' samples taken in
// turn, so that two independent recursions overlap instead of each waiting on its own last result.
template <typename Step>
inline void stepChannelsTogether (int numChannels, int numSamples, Step&& step)
{
    if (numChannels > 1)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            step (0, i);
            step (1, i);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            step (0, i);
    }
}
