/*
 * Holds three bounds on a biquad's output against what the filter really puts out, sample by
 * sample. Filters designed at 48 kHz are asked for a bound, then fed an impulse or left to ring in
 * silence until their output has died away. The measured figure must not exceed the bound, and the
 * bound must not lie too far above it. Filters without a complex pole pair inside the unit circle
 * have to report infinity instead.
 */
#include "synthesis/FilterBound.h"

#include "synthesis/SynthBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{
constexpr size_t kLongEnough = 400000; // far past the slowest decay below, at 30 Hz

struct Design
{
    drum::BiquadShape shape;
    double hz, divisor;
};

const Design kDesigns[] = {
    { drum::BiquadShape::lowPass, 30.0, 1.4142 },    { drum::BiquadShape::lowPass, 500.0, 1.4142 },
    { drum::BiquadShape::lowPass, 18000.0, 1.4142 }, { drum::BiquadShape::bandPass, 150.0, 1.6 },
    { drum::BiquadShape::bandPass, 800.0, 1.8 },     { drum::BiquadShape::bandPass, 10000.0, 1.8 },
    { drum::BiquadShape::highPass, 2000.0, 1.4142 },
};

drum::Biquad designed (const Design& d)
{
    drum::Biquad f;
    drum::designBiquad (f, d.shape, d.hz, d.divisor, 48000.0);
    return f;
}
} // namespace

TEST (FilterBound, GainBoundHoldsTheImpulseResponseSumWithinAFewTimesIt)
{
    for (const auto& d : kDesigns)
    {
        auto f = designed (d);
        const double bound = drum::blocks::gainBound (f);
        // The absolute values of an impulse response add up to the largest output the filter can
        // give for input between -1 and 1, so a gain bound below this sum would be wrong.
        double sum = std::abs (f.process (1.0));
        for (size_t k = 1; k < kLongEnough; ++k)
            sum += std::abs (f.process (0.0));
        EXPECT_GE (bound, sum) << d.hz;
        EXPECT_LT (bound, 8.0 * sum) << d.hz << ": a bound too loose keeps renders from stopping";
    }
}

TEST (FilterBound, ImpulseSumHoldsTheImpulseResponseSumAndStaysCloseToIt)
{
    // With the rich model's high-Q mode bands too, whose ringing outlasts the samples summed one by one.
    std::vector<Design> designs (std::begin (kDesigns), std::end (kDesigns));
    designs.push_back ({ drum::BiquadShape::bandPass, 100.0, 80.0 });
    designs.push_back ({ drum::BiquadShape::bandPass, 9000.0, 80.0 });
    for (const auto& d : designs)
    {
        auto f = designed (d);
        f.z1 = 0.3; // whatever state the filter holds is not its impulse response
        const double bound = drum::blocks::impulseSum (f);
        // The sum below has to start from rest, or the ringing of the leftover state would be
        // added to the impulse response.
        f.z1 = 0.0;
        double sum = std::abs (f.process (1.0));
        for (size_t k = 1; k < kLongEnough; ++k)
            sum += std::abs (f.process (0.0));
        EXPECT_GE (bound, sum) << d.hz << " " << d.divisor;
        // The design is built afresh because f has been run by now. The sum has to be at least as
        // tight as the plain gain bound.
        EXPECT_LE (bound, drum::blocks::gainBound (designed (d))) << d.hz << " " << d.divisor;
        // A mode band still rings strongly after the summed samples: its rest is bounded as gainBound does.
        const double slack = d.divisor > 10.0 ? 1.6 : 1.02;
        EXPECT_LT (bound, slack * sum) << d.hz << " " << d.divisor << ": the sum is taken, not estimated";
    }
}

TEST (FilterBound, RingBoundHoldsEveryLaterOutputWithSilenceComingIn)
{
    for (const auto& d : kDesigns)
    {
        // The filter is linear and the noise seed fixed, so the second drive leaves a state 1000
        // times smaller. A bound that ignored the state could not stay within 8 times the largest
        // output at both levels.
        for (const double drive : { 1.0, 1e-3 })
        {
            auto f = designed (d);
            drum::blocks::Random noise (99u, simd::activeInstructionSet());
            for (int i = 0; i < 2000; ++i)
                f.process (drive * noise.bipolar());
            // The bound is taken before the silent run, which drains the very state it describes.
            const double bound = drum::blocks::ringBound (f);
            double largest = 0.0;
            for (size_t k = 0; k < kLongEnough; ++k)
                largest = std::max (largest, std::abs (f.process (0.0)));
            EXPECT_GT (largest, 0.0) << d.hz;
            EXPECT_GE (bound, largest) << d.hz << " " << drive;
            EXPECT_LT (bound, 8.0 * largest) << d.hz << " " << drive;
        }
    }
}

TEST (FilterBound, FiltersWithoutAComplexPolePairInsideTheCircleAreUnbounded)
{
    // The poles solve z^2 - 1.5 z + 0.56 = 0: they add up to 1.5 and multiply to 0.56.
    drum::Biquad realPoles; // poles at 0.8 and 0.7
    realPoles.a1 = -1.5;
    realPoles.a2 = 0.56;
    // For a complex pair a2 is the squared radius, so 1 puts the poles on the circle itself, where
    // ringing does not decay.
    drum::Biquad onTheCircle; // poles at e^(+-i pi/3)
    onTheCircle.a1 = -1.0;
    onTheCircle.a2 = 1.0;
    drum::Biquad passThrough;
    for (auto* f : { &realPoles, &onTheCircle, &passThrough })
    {
        // With a non-zero state, an infinite ring bound cannot be put down to special treatment of
        // a filter at rest.
        f->z1 = 0.5;
        EXPECT_TRUE (std::isinf (drum::blocks::gainBound (*f)));
        EXPECT_TRUE (std::isinf (drum::blocks::ringBound (*f)));
        EXPECT_TRUE (std::isinf (drum::blocks::impulseSum (*f)));
    }
}
