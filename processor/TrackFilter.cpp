#include "processor/TrackFilter.h"
#include "processor/VectorMath.h"
#include <algorithm>
#include <iterator>

namespace
{
constexpr double kHighestShare = 0.49;  // of the rate
constexpr float kLowestCutoff = 10.0f;
constexpr float kSnapShare = 0.001f;    // a cutoff this close to its target lands on it

float limitCutoff (float hz, double rate) { return std::max (kLowestCutoff, std::min (hz, (float) (kHighestShare * rate))); }
} // namespace

void TrackFilter::prepare (double sampleRate, float lowPassHz, float highPassHz, float glideFactor)
{
    rate = sampleRate;
    lpLock = hpLock = NAN;
    lpCutoff = limitCutoff (lowPassHz, sampleRate);
    hpCutoff = limitCutoff (highPassHz, sampleRate);
    glide = glideFactor;

    const auto gains = [this] (float cutoff, float& g, float& a)
    {
        g = (float) std::tan (M_PI * cutoff / rate);
        a = 1.0f / (1.0f + g * (g + damping));
    };
    gains (lpCutoff, lpG, lpA);
    gains (hpCutoff, hpG, hpA);
    std::fill (std::begin (state), std::end (state), 0.0f);
    countdown = 0;
}

void TrackFilter::updateCoefficients (float lowPassKnob, float highPassKnob)
{
    const auto follow = [this] (float& cutoff, float lock, float knob, float& g, float& a)
    {
        const float target = limitCutoff (std::isnan (lock) ? knob : lock, rate);
        // A cutoff at its target keeps the gains already made for it.
        if (cutoff == target)
            return;
        cutoff = target * std::pow (cutoff / target, glide);
        if (std::abs (cutoff - target) <= kSnapShare * target)
            cutoff = target;
        g = (float) std::tan (M_PI * cutoff / rate);
        a = 1.0f / (1.0f + g * (g + damping));
    };
    follow (lpCutoff, lpLock, lowPassKnob, lpG, lpA);
    follow (hpCutoff, hpLock, highPassKnob, hpG, hpA);
}

void TrackFilter::process (float* left, float* right, int numSamples)
{
    // Left and right run side by side in the lanes of one vector (the other two lanes idle), each
    // lane doing exactly the single-precision arithmetic of one channel. The states stay in locals
    // for the run: each stage reads what it wrote one sample before.
    using vec::Float4;
    const Float4 lg = vec::splat (lpG), la = vec::splat (lpA), hg = vec::splat (hpG), ha = vec::splat (hpA);
    const Float4 lgk = vec::splat (lpG + damping), hgk = vec::splat (hpG + damping);
    Float4 s[8];
    for (int k = 0; k < 8; ++k)
        s[k] = Float4 { state[k], state[8 + k], 0.0f, 0.0f };

    // One state-variable stage on both channels; returns its high-pass and leaves the low-pass in lp.
    const auto stage = [] (Float4 x, Float4 g, Float4 gk, Float4 a, Float4& s1, Float4& s2, Float4& lp)
    {
        const Float4 hp = (x - gk * s1 - s2) * a;
        const Float4 bp = g * hp + s1;
        lp = g * bp + s2;
        s1 = g * hp + bp;
        s2 = g * bp + lp;
        return hp;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        Float4 x = { left[i], right[i], 0.0f, 0.0f };
        Float4 lp;
        stage (x, lg, lgk, la, s[0], s[1], lp);
        stage (lp, lg, lgk, la, s[2], s[3], x);
        x = stage (x, hg, hgk, ha, s[4], s[5], lp);
        x = stage (x, hg, hgk, ha, s[6], s[7], lp);
        left[i] = x[0];
        right[i] = x[1];
    }
    for (int k = 0; k < 8; ++k)
    {
        state[k] = s[k][0];
        state[8 + k] = s[k][1];
    }
}

bool TrackFilter::isFinite() const
{
    return std::all_of (std::begin (state), std::end (state), [] (float s) { return std::isfinite (s); });
}
