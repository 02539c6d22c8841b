#pragma once
#include "synthesis/Biquad.h"

namespace drum::blocks
{
// Upper bounds on what a biquad can still give out, for renders that stop once nothing audible can
// follow. Both are proven only for a filter whose poles are a complex pair well inside the unit circle
// (every low-pass and band-pass a drum model designs at Q above 0.5); for any other filter they return
// infinity, which never lets a render stop early.

// The largest size the filter's own ringing reaches from its present state with silence coming in.
double ringBound (const Biquad& filter) noexcept;

// The sum of the magnitudes of the filter's impulse response: no output of the filter, started from
// rest, exceeds this times the largest input it was given.
double gainBound (const Biquad& filter) noexcept;

// The same bound, closer to the true sum: the first samples of the impulse response summed one by one,
// the ringing left after them bounded as gainBound does. Costs a few thousand filter steps.
double impulseSum (const Biquad& filter) noexcept;
} // namespace drum::blocks
