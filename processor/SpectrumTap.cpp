/*
 * Both appends advance a local copy of the write index through the ring and store it back once,
 * after the block's last sample.
 */
#include "processor/SpectrumTap.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

void SpectrumTap::append (const float* left, const float* right, int numSamples)
{
    // From 8190, three samples fill slots 8190, 8191 and 0, leaving 1.
    int index = writeIndex.load (relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        const float value = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        ring[index].store (std::isfinite (value) ? value : 0.0f, relaxed);
        index = (index + 1) % kRingSize;
    }
    writeIndex.store (index, relaxed);
    fresh.store (true, relaxed);
}

void SpectrumTap::appendSilence (int numSamples)
{
    int index = writeIndex.load (relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        ring[index].store (0.0f, relaxed);
        index = (index + 1) % kRingSize;
    }
    // Unlike append, this leaves fresh as it was.
    writeIndex.store (index, relaxed);
}
