#include "processor/TrackFilter.h"
#include <algorithm>
#include <iterator>

namespace
{
constexpr double kHighestShare = 0.49;  // of the rate
constexpr float kLowestCutoff = 10.0f;
constexpr float kSnapShare = 0.001f;    // a cutoff this close to its target lands on it

float limitCutoff (float hz, double rate) { return std::max (kLowestCutoff, std::min (hz, (float) (kHighestShare * rate))); }

// One state-variable stage; returns its low-pass or high-pass output.
float tick (float x, float g, float k, float a, float* s, bool highPass)
{
    const float hp = (x - (g + k) * s[0] - s[1]) * a;
    const float bp = g * hp + s[0];
    const float lp = g * bp + s[1];
    s[0] = g * hp + bp;
    s[1] = g * bp + lp;
    return highPass ? hp : lp;
}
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
        if (cutoff != target)
        {
            cutoff = target * std::pow (cutoff / target, glide);
            if (std::abs (cutoff - target) <= kSnapShare * target)
                cutoff = target;
        }
        g = (float) std::tan (M_PI * cutoff / rate);
        a = 1.0f / (1.0f + g * (g + damping));
    };
    follow (lpCutoff, lpLock, lowPassKnob, lpG, lpA);
    follow (hpCutoff, hpLock, highPassKnob, hpG, hpA);
}

void TrackFilter::process (float* left, float* right, int numSamples)
{
    // The states stay in locals for the run: each stage reads what it wrote one sample before.
    const float lg = lpG, la = lpA, hg = hpG, ha = hpA, k = damping;
    float s[16];
    std::copy (std::begin (state), std::end (state), s);
    for (int i = 0; i < numSamples; ++i)
    {
        float l = left[i], r = right[i];
        l = tick (l, lg, k, la, s + 0, false);
        r = tick (r, lg, k, la, s + 8, false);
        l = tick (l, lg, k, la, s + 2, false);
        r = tick (r, lg, k, la, s + 10, false);
        l = tick (l, hg, k, ha, s + 4, true);
        r = tick (r, hg, k, ha, s + 12, true);
        left[i] = tick (l, hg, k, ha, s + 6, true);
        right[i] = tick (r, hg, k, ha, s + 14, true);
    }
    std::copy (std::begin (s), std::end (s), state);
}

bool TrackFilter::isFinite() const
{
    return std::all_of (std::begin (state), std::end (state), [] (float s) { return std::isfinite (s); });
}
