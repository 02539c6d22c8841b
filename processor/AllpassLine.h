#pragma once
#include <algorithm>
#include <vector>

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
};
