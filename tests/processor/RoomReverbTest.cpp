#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include "processor/RoomReverb.h"
#include "support/Signals.h"

using namespace kelvotest;

namespace
{
struct ReverbRig
{
    ReverbFxSettings settings;
    RoomReverb reverb;

    explicit ReverbRig (double rate = kTestRate, simd::InstructionSet set = simd::activeInstructionSet())
    {
        reverb.prepare (rate, set);
    }

    void run (std::vector<float>& left, std::vector<float>* right = nullptr, int block = kTestBlock)
    {
        inBlocks (left, right, block, [&] (float* l, float* r, int n) { reverb.process (l, r, n, settings); });
    }
};

float decaySeconds (float size) { return 0.1f * std::pow (70.0f, size); }

// Decay time from the impulse response's backward-integrated energy: the slope between -5 and
// -25 dB, extended to 60 dB.
double measuredDecaySeconds (const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<double> tail (left.size() + 1, 0.0);
    for (size_t i = left.size(); i-- > 0;)
        tail[i] = tail[i + 1] + (double) left[i] * left[i] + (double) right[i] * right[i];
    const auto crossing = [&] (double db)
    {
        for (size_t i = 0; i < left.size(); ++i)
            if (10.0 * std::log10 (tail[i] / tail[0]) <= db)
                return (double) i;
        return (double) left.size();
    };
    return (crossing (-25.0) - crossing (-5.0)) / kTestRate * 3.0;
}
} // namespace

TEST (RoomReverb, DecayTimeGrowsWithSizeAcrossItsRange)
{
    double previous = 0.0;
    for (float size : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        ReverbRig rig;
        rig.settings.size = size;
        rig.settings.hp = 20.0f;
        rig.settings.lp = 20000.0f;
        const int length = (int) ((decaySeconds (size) * 0.8 + 0.2) * kTestRate);
        std::vector<float> left ((size_t) length, 0.0f), right = left;
        left[0] = right[0] = 0.5f;
        rig.run (left, &right);

        const double measured = measuredDecaySeconds (left, right);
        EXPECT_NEAR (measured / decaySeconds (size), 1.0, 0.2) << "size " << size << ": " << measured << " s";
        EXPECT_GT (measured, previous * 1.5) << "size " << size;
        previous = measured;
    }
}

TEST (RoomReverb, GoesExactlySilentOnceTheInputHasBeenSilentLongerThanTheDecay)
{
    ReverbRig rig;
    rig.settings.size = 0.5f;
    const int blocks = 400;
    std::vector<float> left ((size_t) (blocks * kTestBlock), 0.0f), right = left;
    left[10] = 0.8f;
    rig.run (left, &right);

    // The tail rings until (decay + 0.75 s) of silence have passed, then the room clears itself.
    const int silentFor = (int) ((decaySeconds (0.5f) + 0.75f) * kTestRate);
    const int lastTailBlock = (silentFor - kTestBlock) / kTestBlock;
    EXPECT_GT (rms (left.data() + lastTailBlock * kTestBlock, kTestBlock), 0.0);
    for (size_t i = (size_t) (silentFor + 2 * kTestBlock); i < left.size(); ++i)
        ASSERT_TRUE (left[i] == 0.0f && right[i] == 0.0f) << i;

    // One non-zero sample wakes it for a whole block.
    std::vector<float> wake (4096, 0.0f), wakeRight = wake;
    wake[0] = 0.8f;
    rig.run (wake, &wakeRight, 4096);
    EXPECT_GT (rms (wake.data(), 4096), 0.0);
}

TEST (RoomReverb, MonoSendReturnsTheMeanOfTheStereoSides)
{
    ReverbRig stereo, mono;
    auto left = noise (24000), right = left, alone = left;
    stereo.run (left, &right);
    mono.run (alone);
    for (size_t i = 0; i < alone.size(); ++i)
        ASSERT_NEAR (alone[i], (left[i] + right[i]) / 2.0f, 1.0e-5f) << i;
}

TEST (RoomReverb, PreDelayIsLimitedToItsRange)
{
    struct Case
    {
        float outside, limit;
    };
    for (const Case& c : { Case { 300.0f, 250.0f }, Case { -20.0f, 0.0f } })
    {
        ReverbRig a, b;
        a.settings.preDelayMs = c.outside;
        b.settings.preDelayMs = c.limit;
        auto x = noise (24000), y = x;
        a.run (x);
        b.run (y);
        EXPECT_EQ (x, y) << c.outside;
    }
}

TEST (RoomReverb, PreDelayPostponesTheRoom)
{
    const auto onset = [] (float preDelayMs)
    {
        ReverbRig rig;
        rig.settings.preDelayMs = preDelayMs;
        std::vector<float> left (24000, 0.0f);
        left[0] = 0.5f;
        rig.run (left);
        return firstAbove (left, 0, 1.0e-9f);
    };
    EXPECT_NEAR (onset (250.0f) - onset (0.0f), 12000, 2);
    EXPECT_NEAR (onset (100.0f) - onset (0.0f), 4800, 2);
}

TEST (RoomReverb, WideLinesGiveTheNarrowLinesBits)
{
    if (simd::activeInstructionSet() != simd::InstructionSet::avx2)
        GTEST_SKIP() << "this processor has no AVX2";
    ReverbRig narrow (kTestRate, simd::InstructionSet::baseline), wide (kTestRate, simd::InstructionSet::avx2);

    // Loud noise (some of it beyond what the lines hold), a size that moves, stereo then mono.
    std::vector<float> narrowOut, wideOut;
    for (auto* rig : { &narrow, &wide })
    {
        std::vector<float> left = noise (30000, 6.0f, 5), right = noise (30000, 0.7f, 6);
        rig->settings.size = 0.93f;
        rig->run (left, &right, 300);
        rig->settings.size = 0.2f;
        rig->settings.preDelayMs = 3.0f;
        std::vector<float> more = noise (20000, 0.4f, 7);
        rig->run (more, nullptr, 77);
        left.insert (left.end(), right.begin(), right.end());
        left.insert (left.end(), more.begin(), more.end());
        (rig == &narrow ? narrowOut : wideOut) = left;
    }
    ASSERT_EQ (narrowOut.size(), wideOut.size());
    for (size_t i = 0; i < narrowOut.size(); ++i)
        ASSERT_EQ (0, std::memcmp (&narrowOut[i], &wideOut[i], sizeof (float))) << i;
}

// The wide lines read a run's worth of the network before feeding it back, except where a line is
// short enough for a read to reach a frame the run has already written. At low rates the shortest
// lines are only a few to tens of frames long, so a sweeping size carries them back and forth across that
// bound, run after run (and each run's writes cross the end of the ring now and then).
TEST (RoomReverb, WideLinesKeepTheNarrowBitsWhereShortLinesHearTheirOwnRun)
{
    struct Case
    {
        double rate;
        int block;
    };
    // Down to rates where the shortest line reaches back less than two frames, into the frame written
    // just before, and where the ring (and the pre-delay's line) is shorter than one run.
    const Case cases[] = { { 120.0, 64 },  { 250.0, 19 },   { 1000.0, 64 }, { 1500.0, 100 },
                           { 2200.0, 37 }, { 3500.0, 256 }, { 6000.0, 13 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        if (simd::activeInstructionSet() != simd::InstructionSet::avx2)
            GTEST_SKIP() << "this processor has no AVX2";
        ReverbRig narrow (c.rate, simd::InstructionSet::baseline), wide (c.rate, simd::InstructionSet::avx2);

        std::vector<float> outs[2];
        for (int r = 0; r < 2; ++r)
        {
            auto& rig = r == 0 ? narrow : wide;
            std::vector<float> left = noise (12000, 1.5f, 21), right = noise (12000, 0.8f, 22);
            // The size moves every few blocks, so the spread is always gliding somewhere new.
            const int blocksPerStep = 5;
            for (int start = 0, step = 0; start < (int) left.size(); start += c.block * blocksPerStep, ++step)
            {
                rig.settings.size = (float) ((step * 7) % 11) / 10.0f;
                const int end = std::min ((int) left.size(), start + c.block * blocksPerStep);
                std::vector<float> l (left.begin() + start, left.begin() + end),
                    rr (right.begin() + start, right.begin() + end);
                rig.run (l, &rr, c.block);
                outs[r].insert (outs[r].end(), l.begin(), l.end());
                outs[r].insert (outs[r].end(), rr.begin(), rr.end());
            }
        }
        float peak = 0.0f;
        for (float x : outs[0])
            peak = std::max (peak, std::abs (x));
        ASSERT_GT (peak, 0.05f); // the room sounds at this rate: there is something to compare
        ASSERT_EQ (outs[0].size(), outs[1].size());
        for (size_t i = 0; i < outs[0].size(); ++i)
            ASSERT_EQ (0, std::memcmp (&outs[0][i], &outs[1][i], sizeof (float))) << i;
    }
}

// The room keeps its per-block constants while size and spread hold still: a new rate or a new size
// must still reach the very next block.
TEST (RoomReverb, NewRateOrSizeReachesTheNextBlock)
{
    // Prepared again at another rate, the room sounds like one prepared at that rate from the start.
    ReverbRig moved, fresh;
    std::vector<float> warmUp = noise (4000, 0.5f, 11);
    moved.run (warmUp);
    moved.reverb.prepare (2.0 * kTestRate, simd::activeInstructionSet());
    fresh.reverb.prepare (2.0 * kTestRate, simd::activeInstructionSet());
    std::vector<float> movedOut = noise (6000, 0.5f, 12), freshOut = movedOut;
    moved.run (movedOut);
    fresh.run (freshOut);
    for (size_t i = 0; i < movedOut.size(); ++i)
        ASSERT_EQ (0, std::memcmp (&movedOut[i], &freshOut[i], sizeof (float))) << i;

    // Two rooms in step; one changes its size for one block. Its output level follows the size at once.
    ReverbRig steady, changed;
    for (auto* rig : { &steady, &changed })
    {
        rig->settings.size = 0.3f;
        std::vector<float> in = noise (20 * kTestBlock, 0.5f, 13);
        rig->run (in);
    }
    changed.settings.size = 0.9f;
    std::vector<float> steadyBlock = noise (kTestBlock, 0.5f, 14), changedBlock = steadyBlock;
    steady.run (steadyBlock);
    changed.run (changedBlock);
    // The output gain falls with the decay time, 1 / sqrt (1 + decay); the diffusion and line gains
    // move with it too, so the level follows that ratio only roughly (a block on the old size stays at 1).
    const double expectedRatio = std::sqrt ((1.0 + decaySeconds (0.3f)) / (1.0 + decaySeconds (0.9f)));
    double steadyEnergy = 0.0, changedEnergy = 0.0;
    for (int i = 0; i < 32; ++i)
        steadyEnergy += std::abs (steadyBlock[(size_t) i]), changedEnergy += std::abs (changedBlock[(size_t) i]);
    ASSERT_GT (steadyEnergy, 0.0);
    EXPECT_NEAR (expectedRatio, changedEnergy / steadyEnergy, 0.15 * expectedRatio);
}
