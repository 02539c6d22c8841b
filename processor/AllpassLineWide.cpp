#include "processor/AllpassLineWide.h"
#include "processor/WideFloat.h"

__attribute__ ((target ("avx2"))) void allpassRunWide (AllpassLine& line, float* data, int numSamples, float gain)
{
    // As the narrow form: up to the line's wrap every sample reads and rewrites its own slot.
    for (int done = 0; done < numSamples;)
    {
        const int count = std::min (numSamples - done, line.length - line.index);
        float* slots = line.buffer.data() + line.index;
        float* x = data + done;
        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            const wide::Float8 delayed = wide::load (slots + i);
            const wide::Float8 v = wide::load (x + i) + gain * delayed;
            wide::store (slots + i, v);
            wide::store (x + i, delayed - gain * v);
        }
        for (; i < count; ++i)
        {
            const float delayed = slots[i];
            const float v = x[i] + gain * delayed;
            slots[i] = v;
            x[i] = delayed - gain * v;
        }
        line.index += count;
        if (line.index == line.length)
            line.index = 0;
        done += count;
    }
}
