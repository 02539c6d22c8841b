#include "synthesis/ClassicHat.h"

#include <cmath>

namespace drum
{
namespace
{
using blocks::Decay;
using blocks::decayTau;
using blocks::fadeIn;
using blocks::generatorSeed;
using blocks::Grit;
using blocks::kModelLength;
using blocks::kRate;
using blocks::Random;
using blocks::setFilter;
using blocks::ShapedDecay;

enum Row : size_t { pitch, metal, noise, bpHz, bpQ, hp, decay, shape, click, drive, lp };

constexpr double kButterworth = 1.4142;
constexpr double kFadeInSeconds = 0.0002;
constexpr double kClickSeconds = 0.0015;
constexpr double kShapedFloorSeconds = 0.00001;

struct Channel
{
    Biquad bandPass, highPass1, highPass2, out1, out2;

    double process (double noiseSample, double noiseLevel, double metalSample, double gain, double clickGain, const blocks::Drive& shaper) noexcept
    {
        const double h = highPass2.process (highPass1.process (bandPass.process (noiseLevel * noiseSample + metalSample)));
        const double s = h * gain + clickGain * noiseSample;
        return out2.process (out1.process (shaper (s)));
    }
};
} // namespace

void renderClassicHat (const Sound& sound, NoisyFrame& frame, std::vector<double>& L, std::vector<double>& R)
{
    const auto value = [&sound] (size_t row) { return static_cast<double> (sound.values[row]); };

    double increments[6], phases[6] = {};
    for (int i = 0; i < 6; ++i)
        increments[i] = value (pitch) * kMetalPartialsHz[i] / kRate;

    const double metalLevel = value (metal), noiseLevel = value (noise), clickLevel = value (click);
    const ShapedDecay envelope (value (decay), value (shape), kShapedFloorSeconds);
    const blocks::Drive shaper (1.0 + 4.0 * value (drive));

    Channel left;
    setFilter (left.bandPass, BiquadShape::bandPass, value (bpHz), 2.0 * value (bpQ));
    setFilter (left.highPass1, BiquadShape::highPass, value (hp), kButterworth);
    left.highPass2 = left.highPass1;
    setFilter (left.out1, BiquadShape::lowPass, value (lp), kButterworth);
    left.out2 = left.out1;
    Channel right = left;

    Decay clickFall (kClickSeconds);
    blocks::ShapedWalk envelopeWalk (envelope, 0.0);

    const bool stereo = ! R.empty();
    for (size_t n = 0; n < L.size(); ++n)
    {
        const double t = static_cast<double> (n) / kRate;

        double squares = 0.0;
        for (int i = 0; i < 6; ++i)
        {
            phases[i] += increments[i];
            if (phases[i] >= 1.0 || phases[i] < 0.0)   // the floor is 0 otherwise: skip the call
                phases[i] -= std::floor (phases[i]);
            squares += phases[i] < 0.5 ? 1.0 : -1.0;
        }
        const double metalSample = metalLevel * squares / 6.0;

        const double xLeft = frame.noiseA.bipolar();
        const double gain = envelopeWalk.at (n, t) * fadeIn (t, kFadeInSeconds);
        const double clickGain = clickLevel * clickFall.at (n);

        L[n] = left.process (xLeft, noiseLevel, metalSample, gain, clickGain, shaper);
        if (stereo)
            R[n] = right.process (frame.rightNoise (xLeft), noiseLevel, metalSample, gain, clickGain, shaper);
    }
}
} // namespace drum
