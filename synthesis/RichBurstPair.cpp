/*
 * Steps the left and right burst envelopes side by side, one lane per channel. The early bursts
 * are plain exponential decays summed into the value; the last scheduled start drives the body, a
 * shaped decay added after them. Decays move by a factor per sample and are recomputed from the
 * time at every 32nd sample, or when a lane's `following` shows a gap, which keeps rounding from
 * piling up. at() and block() share that state, so they can take turns, but samples must run
 * forward: a body gone silent never wakes.
 */
#include "synthesis/RichBurstPair.h"

#include <cmath>

namespace drum::rich
{
namespace
{
using math::Double2;

// blocks::Decay's anchors; the body walks with blocks::ShapedWalk's own series.
constexpr size_t kAnchorMask = 31;
using blocks::walk::kExpUnderflow;
using blocks::walk::kLargestStep;
using blocks::walk::kSmallExponent;

double rampOf (double seconds) noexcept { return blocks::fadeIn (seconds, kBurstRampSeconds); }
} // namespace

// The count must be at least 1, as count - 1 is used as an unsigned index. The step is one
// sample's factor: a burstTau of 0.001 s gives exp (-1 / 48), about 0.979.
BurstEnvelopePair::BurstEnvelopePair (const BurstSchedule& schedule, const NoiseSettings& settings)
        : count (schedule.count), burstTau (settings.burstTau),
          burstStep (std::exp (-1.0 / (blocks::kRate * settings.burstTau))), power (settings.body.power),
          bodyTau (settings.body.tau)
{
    for (size_t k = 0; k < 6; ++k)
    {
        auto& b = bursts[k];
        b.start[0] = schedule.left[k];
        b.start[1] = schedule.right[k];
        // No real sample number equals this largest size_t, so a lane's first sample takes the
        // exact exponential instead of stepping from the placeholder value.
        b.following[0] = b.following[1] = static_cast<size_t> (-1);
        b.value = Double2 { 1.0, 1.0 };
        b.level = schedule.levels[k];
    }
    // With a count of 4, starts 0 to 2 belong to the early bursts and start 3 to the body; the
    // burst loops stop before `last`.
    const auto last = static_cast<size_t> (count - 1);
    body.start[0] = schedule.left[last];
    body.start[1] = schedule.right[last];
    body.following[0] = body.following[1] = static_cast<size_t> (-1);
    body.value = Double2 { 1.0, 1.0 };
}

// Brings one lane's u = x^power and value = exp (-u) up to the x that bodyAt() has just worked
// out, by a step when `walk` is set and from scratch otherwise.
void BurstEnvelopePair::walkLane (size_t lane, bool walk, double y) noexcept
{
    if (body.silent[lane])
        return;
    if (! walk)
    {
        body.u[lane] = std::pow (body.x[lane], power);
        body.value[lane] = std::exp (-body.u[lane]);
    }
    else
    {
        // y is the relative growth of x, so du is u x ((1 + y)^power - 1). At power 2, x going
        // from 1 to 1.01 lifts u from 1 to 1.0201, and the value falls by exp (-0.0201).
        const double du = body.u[lane] * blocks::walk::growth (y, power);
        body.u[lane] += du;
        if (du < kSmallExponent)
            body.value[lane] *= blocks::walk::fall (du);
        else
            body.value[lane] *= std::exp (-du);
    }
    // u grows with time, so once the exponential has underflowed no later sample can bring it
    // back, and the lane skips its work from here on, anchors included.
    if (body.u[lane] > kExpUnderflow)
    {
        body.silent[lane] = true;
        body.value[lane] = 0.0;
    }
}

Double2 BurstEnvelopePair::burstTerm (Burst& b, size_t n, double t, bool anchor) noexcept
{
    const bool on[2] = { ! (t < b.start[0]), ! (t < b.start[1]) };
    if (! on[0] && ! on[1])
        return Double2 { 0.0, 0.0 }; // the sum is +0 or more, which adding +0 leaves as it is
    // A lane steps when it has started, took the sample just before, and is not at an anchor; a
    // started lane failing this is recomputed from the time.
    const bool stepped[2] = { on[0] && n == b.following[0] && ! anchor, on[1] && n == b.following[1] && ! anchor };
    if (stepped[0] && stepped[1])
        b.value *= burstStep;
    else
        for (size_t lane = 0; lane < 2; ++lane)
        {
            if (stepped[lane])
                b.value[lane] *= burstStep;
            else if (on[lane])
                b.value[lane] = std::exp (-(static_cast<double> (n) / blocks::kRate - b.start[lane]) / burstTau);
        }
    // Both lanes are multiplied through, and the loop below then zeroes a lane that has not
    // started, whose `following` stays unset so that it begins exactly.
    Double2 term = b.level * b.value * Double2 { rampOf (t - b.start[0]), rampOf (t - b.start[1]) };
    for (size_t lane = 0; lane < 2; ++lane)
    {
        if (on[lane])
            b.following[lane] = n + 1;
        else
            term[lane] = 0.0;
    }
    return term;
}

void BurstEnvelopePair::at (size_t n, double t, BurstEnvelope::Value& left, BurstEnvelope::Value& right) noexcept
{
    const bool anchor = (n & kAnchorMask) == 0;
    const auto last = static_cast<size_t> (count - 1);
    Double2 sum { 0.0, 0.0 };
    for (size_t k = 0; k < last; ++k)
        sum += burstTerm (bursts[k], n, t, anchor);
    // The body comes last because its share is also needed alone, and the order of additions
    // decides the last bits.
    bodyAt (n, t, anchor, left, right);
    left.value = sum[0] + left.body;
    right.value = sum[1] + right.body;
}

void BurstEnvelopePair::block (size_t first, size_t samples, const double* t, BurstEnvelope::Value* left,
                               BurstEnvelope::Value* right) noexcept
{
    if (samples == 0)
        return;
    // The bursts' sums gather in the values, burst after burst in the order at() adds them.
    for (size_t i = 0; i < samples; ++i)
        left[i].value = right[i].value = 0.0;

    const auto last = static_cast<size_t> (count - 1);
    for (size_t k = 0; k < last; ++k)
    {
        auto& b = bursts[k];
        // Ramped in on both lanes (so every later sample of the block is too, at a ramp of exactly 1)
        // and walked up to this block: each sample is the anchor's exponential or one step, as at() takes it.
        const bool steady = t[0] - b.start[0] >= kBurstRampSeconds && t[0] - b.start[1] >= kBurstRampSeconds &&
                            b.following[0] == first && b.following[1] == first;
        if (steady)
        {
            for (size_t i = 0; i < samples; ++i)
            {
                const size_t n = first + i;
                if ((n & kAnchorMask) == 0)
                    for (size_t lane = 0; lane < 2; ++lane)
                        b.value[lane] = std::exp (-(static_cast<double> (n) / blocks::kRate - b.start[lane]) /
                                                  burstTau);
                else
                    b.value *= burstStep;
                const Double2 term = b.level * b.value; // times a ramp of 1
                left[i].value += term[0];
                right[i].value += term[1];
            }
            // Leaves the burst as the per-sample path would, so the next call at first + samples
            // can go on stepping.
            b.following[0] = b.following[1] = first + samples;
        }
        else
            for (size_t i = 0; i < samples; ++i)
            {
                const size_t n = first + i;
                const Double2 term = burstTerm (b, n, t[i], (n & kAnchorMask) == 0);
                left[i].value += term[0];
                right[i].value += term[1];
            }
    }

    for (size_t i = 0; i < samples; ++i)
    {
        const size_t n = first + i;
        bodyAt (n, t[i], (n & kAnchorMask) == 0, left[i], right[i]);
        left[i].value += left[i].body;
        right[i].value += right[i].body;
    }
}

void BurstEnvelopePair::bodyAt (size_t n, double t, bool anchor, BurstEnvelope::Value& left,
                                BurstEnvelope::Value& right) noexcept
{
    // The body: each lane from its own last start on.
    const bool on[2] = { t >= body.start[0], t >= body.start[1] };
    double walked[2] = { 0.0, 0.0 };
    if (on[0] && on[1])
    {
        // A lane that has just started divides by an x of 0 here. The infinity or NaN this gives
        // fails the range test below, so such a lane takes the exact power.
        const Double2 next = (t - Double2 { body.start[0], body.start[1] }) / bodyTau;
        const Double2 y = (next - body.x) / body.x;
        bool walk[2];
        for (size_t lane = 0; lane < 2; ++lane)
        {
            walk[lane] = n == body.following[lane] && ! anchor && y[lane] > 0.0 && y[lane] <= kLargestStep;
            body.following[lane] = n + 1;
        }
        // x is stored after y has been taken from the old one; the other order would make each
        // growth 0.
        body.x = next;
        if (walk[0] && walk[1] && ! body.silent[0] && ! body.silent[1])
        {
            const Double2 du = body.u * blocks::walk::growth (y, power);
            body.u += du;
            const Double2 fall = blocks::walk::fall (du);
            // fall() is used for small exponents alone, so a lane with a larger one takes std::exp
            // while the other may keep its series result.
            if (du[0] < kSmallExponent && du[1] < kSmallExponent)
                body.value *= fall;
            else
                for (size_t lane = 0; lane < 2; ++lane)
                    body.value[lane] *= du[lane] < kSmallExponent ? fall[lane] : std::exp (-du[lane]);
            for (size_t lane = 0; lane < 2; ++lane)
                if (body.u[lane] > kExpUnderflow)
                {
                    body.silent[lane] = true;
                    body.value[lane] = 0.0;
                }
        }
        else
        {
            walkLane (0, walk[0], y[0]);
            walkLane (1, walk[1], y[1]);
        }
        walked[0] = body.silent[0] ? 0.0 : body.value[0];
        walked[1] = body.silent[1] ? 0.0 : body.value[1];
    }
    else
    {
        for (size_t lane = 0; lane < 2; ++lane)
        {
            // A waiting lane keeps its x of 0 and its unset `following`, which makes its first
            // sample exact.
            if (! on[lane])
                continue;
            const double next = (t - body.start[lane]) / bodyTau;
            const double y = (next - body.x[lane]) / body.x[lane];
            const bool walk = n == body.following[lane] && ! anchor && y > 0.0 && y <= kLargestStep;
            body.following[lane] = n + 1;
            body.x[lane] = next;
            walkLane (lane, walk, y);
            walked[lane] = body.silent[lane] ? 0.0 : body.value[lane];
        }
    }

    // The fade-in is applied to the output and not to the stored value, which must stay the pure
    // decay for the next step.
    left.body = on[0] ? walked[0] * rampOf (t - body.start[0]) : 0.0;
    right.body = on[1] ? walked[1] * rampOf (t - body.start[1]) : 0.0;
}
} // namespace drum::rich
