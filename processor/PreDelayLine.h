#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <vector>

// The room's pre-delay: a stereo line read a gliding number of samples behind its write position,
// with linear interpolation between the two samples around the read position.
class PreDelayLine
{
public:
    // lengthSamples must exceed the longest delay asked for by two; the glide takes rampSamples.
    void prepare (int lengthSamples, int rampSamples)
    {
        length = std::max (2, lengthSamples);
        for (auto& line : lines)
            line.assign ((size_t) length, 0.0f);
        delay.reset (rampSamples);
        delay.setCurrentAndTargetValue (0.0f);
        write = 0;
    }

    void clear()
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);
        write = 0;
    }

    void glideTo (float samples) { delay.setTargetValue (samples); }
    void jumpToTarget() { delay.setCurrentAndTargetValue (delay.getTargetValue()); }

    // count samples from inLeft and inRight (the same pointer for mono) into outLeft and outRight.
    // Each sample is written, then read back at the delay: a delay under one sample reads what the
    // same call has just written.
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count)
    {
        const float q = delay.getTargetValue();
        if (delay.isSmoothing())
            gliding (inLeft, inRight, outLeft, outRight, count);
        else if (q == 0.0f)
            atZero (inLeft, inRight, outLeft, outRight, count);
        else if (q >= 2.0f && q + (float) (count + 2) < (float) length)
            readsBehind (inLeft, inRight, outLeft, outRight, count, q);
        else
            gliding (inLeft, inRight, outLeft, outRight, count);
    }

private:
    // The read position of a delay, as the sample written at w sees it: its sample, the next one and
    // how far toward the next.
    struct Read
    {
        int r0, r1;
        float frac;
    };

    Read readFor (int w, float q) const
    {
        float readPos = (float) w - q;
        if (readPos < 0.0f)
            readPos += (float) length;
        int r0 = (int) readPos;
        const float frac = readPos - (float) r0;
        if (r0 >= length)
            r0 -= length;
        return { r0, r0 + 1 == length ? 0 : r0 + 1, frac };
    }

    float at (int channel, const Read& r) const
    {
        const float* line = lines[channel].data();
        return line[r.r0] + (line[r.r1] - line[r.r0]) * r.frac;
    }

    void advance (int count)
    {
        write += count;
        if (write >= length)
            write -= length;
    }

    void gliding (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const float q = delay.getNextValue();
            lines[0][(size_t) write] = inLeft[i];
            lines[1][(size_t) write] = inRight[i];
            const Read r = readFor (write, q);
            outLeft[i] = at (0, r);
            outRight[i] = at (1, r);
            advance (1);
        }
    }

    // No delay: each sample reads itself and, at weight 0, the slot after it, which the next
    // sample has not written yet; those slots are read before the run is written.
    void atZero (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count)
    {
        const float* in[2] = { inLeft, inRight };
        float* out[2] = { outLeft, outRight };
        for (int c = 0; c < 2; ++c)
        {
            const float* line = lines[c].data();
            for (int i = 0, next = write + 1; i < count; ++i, ++next)
            {
                next = next == length ? 0 : next;
                out[c][i] = in[c][i] + (line[next] - in[c][i]) * 0.0f;
            }
        }
        writeRun (inLeft, inRight, count);
        advance (count);
    }

    // A steady delay of at least two samples that reaches back less than the line's length less the
    // run: every read lands on a slot written by its own sample, an earlier one or before the run
    // (however the read position rounds), so the run is written first and read after.
    void readsBehind (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count, float q)
    {
        writeRun (inLeft, inRight, count);
        for (int i = 0, w = write; i < count; ++i, ++w)
        {
            w = w == length ? 0 : w;
            const Read r = readFor (w, q);
            outLeft[i] = at (0, r);
            outRight[i] = at (1, r);
        }
        advance (count);
    }

    void writeRun (const float* inLeft, const float* inRight, int count)
    {
        const int first = std::min (count, length - write);
        std::copy (inLeft, inLeft + first, lines[0].begin() + write);
        std::copy (inRight, inRight + first, lines[1].begin() + write);
        std::copy (inLeft + first, inLeft + count, lines[0].begin());
        std::copy (inRight + first, inRight + count, lines[1].begin());
    }

    std::vector<float> lines[2];
    int length = 2, write = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> delay; // samples
};
