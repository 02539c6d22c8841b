#pragma once
#include "synthesis/Biquad.h"
#include "synthesis/SynthBlocks.h"
#include "synthesis/TextureAhead.h"

#include <cstddef>
#include <vector>

namespace drum::blocks
{
// Lets a first-generation noisy model stop early: once a bound on every later model sample, with the
// texture still to come and the grit after it, proves that drum::finish keeps nothing from there on
// (nothing reaches kFinishTailShare of the peak), the model renders one kept tail further and stops;
// the samples after that stay 0 and the finished sound is the whole render's to the bit.
class AudibleEnd
{
public:
    // `texture` is what drum::addTexture will lay over the model, made ahead as far as it is needed:
    // this makes the rest of it in step with the model, and bounds what is not made yet by its ringing.
    // `gritValue` is the grit applied after the texture.
    AudibleEnd (TextureAhead& texture, double gritValue);

    // Call after the model has made samples [first, first + count) of L (and R, when not empty).
    void made (const std::vector<double>& L, const std::vector<double>& R, size_t first, size_t count) noexcept;

    // Where the model may end, given that no model sample from `next` on exceeds `modelBound` in size:
    // a little past `next` when that proves the tail over, else the whole length.
    size_t endFrom (size_t next, double modelBound) const noexcept;

private:
    // Bounds the texture made so far, block by block, and sets up the grit.
    void boundTexture (double gritValue);

    const std::vector<double>& textureLeft;
    const std::vector<double>& textureRight;
    TextureAhead& ahead;
    size_t whole = 0;
    std::vector<double> textureAfter; // per block: the largest texture size made from that block's start on
    double ringing = 0.0;             // the largest texture size past what was made at the start
    bool gritted = false;
    long period = 1;
    double halfStep = 0.0; // half of grit's quantisation step
    double peak = 0.0;     // no larger than the peak finish will find
};

// Bounds the models build theirs from; each holds for every sample from time `t` on.

// A factor on each bound that covers every rounding in the bounds and in the recursions they bound.
constexpr double kRoundingRoom = 1.001;

// exp(-((t - start) / tau)^power), the largest any later sample of that decay takes; infinity where it
// is not a falling decay, or not started yet.
double decayBound (double t, double start, double tau, double power = 1.0) noexcept;

// The drive's output for inputs no larger than `input`: |tanh x| <= |x| and <= 1.
double driveBound (const Drive& drive, double input) noexcept;

// Two low-passes in a row, from their present states, fed at most `input`: each adds its own ringing to
// at most its gain times what comes in.
double pairBound (const Biquad& first, const Biquad& second, double input) noexcept;

// The same with the two filters' gains given (impulseSum's, worked out once for a render).
double pairBound (const Biquad& first, const Biquad& second, double firstGain, double secondGain,
                  double input) noexcept;
} // namespace drum::blocks
