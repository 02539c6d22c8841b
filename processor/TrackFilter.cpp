#include "processor/TrackFilter.h"
#include "platform/simd/LaneMath.h"
#include <algorithm>
#include <iterator>

namespace
{
constexpr double kHighestShare = 0.49; // of the rate
constexpr float kLowestCutoff = 10.0f;
constexpr float kSnapShare = 0.001f; // a cutoff this close to its target lands on it

float limitCutoff (float hz, double rate)
{
    return std::max (kLowestCutoff, std::min (hz, (float) (kHighestShare * rate)));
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
    const GainChange only { 0, gains() };
    process (left, right, numSamples, &only, 1);
}

namespace
{
using simd::Float4;
using simd::Int4;
using Gains = TrackFilter::Gains;
using GainChange = TrackFilter::GainChange;

// The gains of one step's lanes: the low-pass vector works on samples j and j - 1 (left and right
// each), the high-pass vector on samples j - 2 and j - 3.
struct LaneGains
{
    Float4 lg, lgk, la, hg, hgk, ha;
};

// One filter's run in flight. Left and right run side by side in the lanes of a vector, each lane
// doing exactly the single-precision arithmetic of one channel in one stage. The two low-pass stages
// share one vector, the second a sample behind the first in the upper lanes, and the two high-pass
// stages another, two and three samples behind: one step works on four samples at once, so the four
// recursions overlap and each operation serves two stages. The states stay in locals for the run.
struct Wave
{
    Float4 lowS1, lowS2, highS1, highS2;
    // The low-pass outputs of the last step (stage 1 for one sample, stage 2 for the one before) and
    // the high-pass outputs (stage 3, stage 4 a sample further back).
    Float4 lowOut = {}, highOut = {};
    float* left;
    float* right;
    const GainChange* changes;
    int changeCount, next = 1;
    // The gains of samples j, j - 1, j - 2 and j - 3. A stage takes a change over at the step that
    // brings it the change's sample, so for three steps after a change the lanes differ; lanes
    // before the run have no sample and keep their states whatever their gains.
    const Gains* at[4];
    float damping;

    Wave (TrackFilter& f, float* l, float* r, const GainChange* c, int count)
            : left (l), right (r), changes (c),
              changeCount (count), at { &c[0].gains, &c[0].gains, &c[0].gains, &c[0].gains }, damping (f.damping)
    {
        // state[k] and state[8 + k]: state k of the left and of the right channel; states 0 to 3
        // belong to the low-pass stages, 4 to 7 to the high-pass stages, two per stage.
        const auto pairOf = [&f] (int first, int second) {
            return Float4 { f.state[first], f.state[8 + first], f.state[second], f.state[8 + second] };
        };
        lowS1 = pairOf (0, 2), lowS2 = pairOf (1, 3), highS1 = pairOf (4, 6), highS2 = pairOf (5, 7);
    }

    void putBack (TrackFilter& f) const
    {
        const auto put = [&f] (Float4 v, int first, int second)
        { f.state[first] = v[0], f.state[8 + first] = v[1], f.state[second] = v[2], f.state[8 + second] = v[3]; };
        put (lowS1, 0, 2), put (lowS2, 1, 3), put (highS1, 4, 6), put (highS2, 5, 7);
    }

    // Moves the gains on to step j; true when all four lanes share them.
    [[gnu::always_inline]] bool advance (int j)
    {
        at[3] = at[2], at[2] = at[1], at[1] = at[0];
        if (next < changeCount && changes[next].offset == j)
            at[0] = &changes[next++].gains;
        return at[0] == at[3] && at[1] == at[3] && at[2] == at[3];
    }

    int nextChange (int numSamples) const { return next < changeCount ? changes[next].offset : numSamples; }

    LaneGains laneGains() const
    {
        const auto pair = [] (float a, float b) { return Float4 { a, a, b, b }; };
        const Gains &s0 = *at[0], &s1 = *at[1], &s2 = *at[2], &s3 = *at[3];
        return { pair (s0.lpG, s1.lpG), pair (s0.lpG + damping, s1.lpG + damping), pair (s0.lpA, s1.lpA),
                 pair (s2.hpG, s3.hpG), pair (s2.hpG + damping, s3.hpG + damping), pair (s2.hpA, s3.hpA) };
    }

    // One state-variable stage; returns its high-pass and leaves the low-pass in lp.
    [[gnu::always_inline]] static Float4 stage (Float4 x, Float4 g, Float4 gk, Float4 a, Float4& s1, Float4& s2,
                                                Float4& lp)
    {
        const Float4 hp = (x - gk * s1 - s2) * a;
        const Float4 bp = g * hp + s1;
        lp = g * bp + s2;
        s1 = g * hp + bp;
        s2 = g * bp + lp;
        return hp;
    }

    // Step j: sample j enters, sample j - 3 leaves. An edge step (filling or draining) leaves the
    // states of lanes without a sample as they were.
    template <bool edge>
    [[gnu::always_inline]] void step (int j, const LaneGains& g, int numSamples)
    {
        const auto inRun = [numSamples] (int i) { return i >= 0 && i < numSamples ? -1 : 0; };
        const bool entering = ! edge || j < numSamples;
        const Float4 entered = { entering ? left[j] : 0.0f, entering ? right[j] : 0.0f };
        const Float4 lowIn = simd::shuffle<0, 1, 4, 5> (entered, lowOut);
        const Float4 highIn = simd::shuffle<2, 3, 4, 5> (lowOut, highOut);
        Float4 ls1 = lowS1, ls2 = lowS2, hs1 = highS1, hs2 = highS2, lp, unused;
        stage (lowIn, g.lg, g.lgk, g.la, ls1, ls2, lp);
        const Float4 hp = stage (highIn, g.hg, g.hgk, g.ha, hs1, hs2, unused);
        if constexpr (edge)
        {
            const Int4 low = { inRun (j), inRun (j), inRun (j - 1), inRun (j - 1) };
            const Int4 high = { inRun (j - 2), inRun (j - 2), inRun (j - 3), inRun (j - 3) };
            lowS1 = low != 0 ? ls1 : lowS1, lowS2 = low != 0 ? ls2 : lowS2;
            highS1 = high != 0 ? hs1 : highS1, highS2 = high != 0 ? hs2 : highS2;
        }
        else
        {
            lowS1 = ls1, lowS2 = ls2, highS1 = hs1, highS2 = hs2;
        }
        lowOut = lp;
        highOut = hp;
        if (! edge || (j >= 3 && j - 3 < numSamples))
        {
            left[j - 3] = hp[2];
            right[j - 3] = hp[3];
        }
    }
};

// Runs one wave, or two side by side (their recursions independent, so each fills the other's
// waits), over numSamples. Filling and draining take edge steps; a step with a change passing down
// a wave's stages gathers its lanes' gains; between changes the gains stay put.
template <bool two>
void runWaves (Wave& first, Wave& second, int numSamples)
{
    Wave a = first, b = second;
    for (int j = 0; j < numSamples + 3;)
    {
        bool steady = a.advance (j);
        if constexpr (two)
            steady = b.advance (j) && steady;
        const LaneGains ga = a.laneGains(), gb = two ? b.laneGains() : ga;
        if (j < 3 || j >= numSamples)
        {
            a.step<true> (j, ga, numSamples);
            if constexpr (two)
                b.step<true> (j, gb, numSamples);
            ++j;
        }
        else if (! steady)
        {
            a.step<false> (j, ga, numSamples);
            if constexpr (two)
                b.step<false> (j, gb, numSamples);
            ++j;
        }
        else
        {
            const int end = two ? std::min (a.nextChange (numSamples), b.nextChange (numSamples))
                                : a.nextChange (numSamples);
            for (; j < end; ++j)
            {
                a.step<false> (j, ga, numSamples);
                if constexpr (two)
                    b.step<false> (j, gb, numSamples);
            }
        }
    }
    first = a;
    if constexpr (two)
        second = b;
}
} // namespace

void TrackFilter::process (float* left, float* right, int numSamples, const GainChange* changes, int changeCount)
{
    Wave w (*this, left, right, changes, changeCount);
    runWaves<false> (w, w, numSamples); // the second wave stands idle
    w.putBack (*this);
}

void TrackFilter::processTogether (TrackFilter& first, float* const* firstChannels, const GainChange* firstChanges,
                                   int firstCount, TrackFilter& second, float* const* secondChannels,
                                   const GainChange* secondChanges, int secondCount, int numSamples)
{
    Wave a (first, firstChannels[0], firstChannels[1], firstChanges, firstCount);
    Wave b (second, secondChannels[0], secondChannels[1], secondChanges, secondCount);
    runWaves<true> (a, b, numSamples);
    a.putBack (first);
    b.putBack (second);
}

bool TrackFilter::isFinite() const
{
    return std::all_of (std::begin (state), std::end (state), [] (float s) { return std::isfinite (s); });
}
