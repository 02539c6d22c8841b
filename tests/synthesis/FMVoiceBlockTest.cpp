#include "synthesis/FMVoice.h"

#include "support/DoubleBits.h"
#include "support/AllocationCounter.h"
#include "support/BusyFmPatch.h"
#include "platform/simd/InstructionSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kSamples = 3000;

drum::FMPatch busyPatch (int routing, float width) { return kelvotest::busyFmPatch (routing, width, 0.6f); }

// A pitch curve that glides down for a while, then holds, then steps, as an engine track's does.
double pitchOffsetAt (int i)
{
    if (i < 1000)
        return -1.5 * i / 1000.0;
    return i < 2200 ? -1.5 : 0.25;
}

// The first sample where the two runs differ in any bit, or -1.
int firstDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (kelvotest::bitsOf (a[i]) != kelvotest::bitsOf (b[i]))
            return static_cast<int> (i);
    return a.size() == b.size() ? -1 : static_cast<int> (std::min (a.size(), b.size()));
}

struct Voiced
{
    std::string what;
    drum::FMVoice voice;
};

// Started voices covering every routing, mono and stereo, two rates, the wide and the narrow operators,
// and voices whose operators are not tame for all or part of their run.
std::vector<Voiced> startedVoices()
{
    std::vector<Voiced> voices;
    for (int routing = 0; routing < 4; ++routing)
        for (const float width : { 0.0f, 0.7f })
            for (const double rate : { 44100.0, 48000.0 })
                for (const bool wide : { true, false })
                {
                    Voiced v;
                    v.what = "routing " + std::to_string (routing) + ", width " + std::to_string (width) + ", rate " +
                             std::to_string (rate) + (wide ? ", wide" : ", narrow");
                    v.voice.start (busyPatch (routing, width), rate, 2, 0.003, 1, 0.9, 0.3,
                                   simd::activeInstructionSet());
                    v.voice.wideOperators = v.voice.wideOperators && wide;
                    voices.push_back (v);
                }

    for (const float width : { 0.0f, 0.7f })
    {
        // Indices beyond the table sine's reach: every sample takes the checked operators.
        auto wild = busyPatch (3, width);
        wild.opIndex[2] = 1.0e13;
        Voiced untamed;
        untamed.what = "indices out of reach, width " + std::to_string (width);
        untamed.voice.start (wild, 48000.0, 0, 0, 1, 1, 0, simd::activeInstructionSet());
        voices.push_back (untamed);

        // A phase set beyond the turn: the first samples are checked until the phase wraps back.
        Voiced outside;
        outside.what = "phase outside the turn, width " + std::to_string (width);
        outside.voice.start (busyPatch (2, width), 48000.0, 0, 0, 1, 1, 0, simd::activeInstructionSet());
        outside.voice.phase[0][3] = 40.0;
        voices.push_back (outside);

        // A sweep so short that its bend rounds away to nothing mid-chunk, around sample 1464, while
        // the pitch holds; the pitch then steps after it has settled.
        auto quick = busyPatch (1, width);
        quick.sweep = 0.0008;
        Voiced settling;
        settling.what = "sweep settling mid-chunk, width " + std::to_string (width);
        settling.voice.start (quick, 48000.0, 0, 0, 1, 1, 0, simd::activeInstructionSet());
        voices.push_back (settling);
    }
    return voices;
}

TEST (FMVoiceBlock, RenderGivesNextsSamplesToTheBitInAnyBlockSize)
{
    for (const auto& started : startedVoices())
    {
        auto reference = started.voice;
        std::vector<double> expectedLeft, expectedRight, offsets;
        for (int i = 0; i < kSamples; ++i)
        {
            double l = 0.0, r = 0.0;
            offsets.push_back (pitchOffsetAt (i));
            reference.next (l, r, offsets.back());
            expectedLeft.push_back (l);
            expectedRight.push_back (r);
        }
        double peak = 0.0;
        for (const double x : expectedRight)
            peak = std::max (peak, std::abs (x));
        EXPECT_GT (peak, 0.05) << started.what;

        for (const int block : { 1, 7, 16, 33, 100, 256 })
        {
            auto voice = started.voice;
            std::vector<double> left (kSamples), right (kSamples);
            for (int done = 0; done < kSamples; done += block)
            {
                const int n = std::min (block, kSamples - done);
                voice.render (left.data() + done, right.data() + done, offsets.data() + done, n);
            }
            EXPECT_EQ (firstDifference (left, expectedLeft), -1) << started.what << ", blocks of " << block;
            EXPECT_EQ (firstDifference (right, expectedRight), -1) << started.what << ", blocks of " << block;
            EXPECT_EQ (voice.time, reference.time) << started.what << ", blocks of " << block;
        }
    }
}

TEST (FMVoiceBlock, NoPitchOffsetsMeansOffsetZero)
{
    drum::FMVoice voice;
    voice.start (busyPatch (2, 0.7f), 48000.0, 0, 0, 1, 1, 0, simd::activeInstructionSet());
    auto reference = voice;
    std::vector<double> left (500), right (500);
    voice.render (left.data(), right.data(), nullptr, 500);
    for (size_t i = 0; i < left.size(); ++i)
    {
        double l = 0.0, r = 0.0;
        reference.next (l, r, 0.0);
        ASSERT_EQ (kelvotest::bitsOf (left[i]), kelvotest::bitsOf (l)) << i;
        ASSERT_EQ (kelvotest::bitsOf (right[i]), kelvotest::bitsOf (r)) << i;
    }
}

TEST (FMVoiceBlock, StartAndRenderNeverAllocate)
{
    const auto patch = busyPatch (1, 0.8f);
    drum::FMVoice voice;
    std::vector<double> left (512), right (512), offsets (512, 0.1);
    double sum = 0.0;
    long allocations = 0;
    {
        kelvotest::AllocationCounter counter;
        voice.start (patch, 48000.0, 2, 0.01, 0.8, 0.9, 0.3, simd::activeInstructionSet());
        for (int block = 0; block < 200; ++block)
        {
            voice.render (left.data(), right.data(), offsets.data(), 512);
            sum += left[7] + right[300];
        }
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (std::isfinite (sum));
}
} // namespace
