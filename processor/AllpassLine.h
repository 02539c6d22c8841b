#pragma once
#include <algorithm>
#include <vector>
#include "platform/simd/LaneMath.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// One allpass diffuser stage: a short line whose output is the delayed value less the gain times
// what goes in, spreading a transient without colouring its spectrum.
struct AllpassLine
{
    std::vector<float> buffer = std::vector<float> (1, 0.0f);
    int length = 1;
    int index = 0;

    // Sizes the line (at least one sample) and silences it; memory is kept when it is big enough.
    void resize (int samples)
    {
        length = std::max (1, samples);
        buffer.assign ((size_t) length, 0.0f);
        index = 0;
    }

    void clear()
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        index = 0;
    }

    float process (float x, float gain)
    {
        const float delayed = buffer[(size_t) index];
        const float v = x + gain * delayed;
        buffer[(size_t) index] = v;
        if (++index == length)
            index = 0;
        return delayed - gain * v;
    }

    // A run of samples in place, with the same results as one process call per sample. Up to the
    // line's wrap each sample reads and rewrites its own slot, written a full line length earlier,
    // so the samples of a pass do not depend on each other and run four at a time.
    void process (float* data, int numSamples, float gain) { processLanes<simd::Float4> (data, numSamples, gain); }

    // The same, a vector of V at a time; always inlined, so a wider V compiles into its caller's
    // instruction set.
    template <typename V>
    [[gnu::always_inline]] inline void processLanes (float* data, int numSamples, float gain)
    {
        constexpr int lanes = (int) (sizeof (V) / sizeof (float));
        for (int done = 0; done < numSamples;)
        {
            const int count = std::min (numSamples - done, length - index);
            float* line = buffer.data() + index;
            float* x = data + done;
            int i = 0;
            for (; i + lanes <= count; i += lanes)
            {
                const V delayed = simd::load<V> (line + i);
                const V v = simd::load<V> (x + i) + gain * delayed;
                simd::store (line + i, v);
                simd::store (x + i, delayed - gain * v);
            }
            for (; i < count; ++i)
            {
                const float delayed = line[i];
                const float v = x[i] + gain * delayed;
                line[i] = v;
                x[i] = delayed - gain * v;
            }
            index += count;
            if (index == length)
                index = 0;
            done += count;
        }
    }
};
#pragma GCC diagnostic pop
