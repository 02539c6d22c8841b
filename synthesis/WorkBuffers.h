#pragma once
#include <vector>

namespace drum::blocks
{
// The two working channels a model renders into before finishing, kept by each rendering thread from
// one render to the next: a render then reuses memory it has already touched instead of asking for,
// and faulting in, two fresh 2.5 s channels every time. The finished buffer handed back is always
// made anew, so nothing a caller holds ever points in here. Not for a render inside a render.
struct WorkBuffers
{
    std::vector<double> left, right;
    std::vector<double> textureLeft, textureRight; // a texture over silence, for bounding what it adds
};

// This thread's working channels. Their contents are whatever the last render left there.
WorkBuffers& threadWorkBuffers() noexcept;
} // namespace drum::blocks
