/*
 * Runs the same noise through a baseline and an AVX2 DelayInputSaturator and requires identical
 * output, bit for bit.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "processor/DelayInputSaturator.h"
#include "platform/simd/InstructionSet.h"
#include "support/Signals.h"

using namespace kelvotest;

TEST (DelayInputSaturator, WideShaperGivesTheNarrowShapersBits)
{
    if (simd::activeInstructionSet() != simd::InstructionSet::avx2)
        GTEST_SKIP() << "this processor has no AVX2";
    DelayInputSaturator narrow, wide;
    narrow.prepare (kTestRate, simd::InstructionSet::baseline);
    wide.prepare (kTestRate, simd::InstructionSet::avx2);

    // Quiet and loud passages (the leveller and both halves of the curve), blocks of every remainder.
    std::vector<float> left = noise (20000, 0.05f, 3), right = noise (20000, 3.0f, 4);
    // Raises the second half from 0.05 to 3.0, the level of the right channel.
    for (size_t i = 10000; i < left.size(); ++i)
        left[i] *= 60.0f;
    auto wideLeft = left, wideRight = right;
    size_t start = 0;
    // Block lengths run 1, 2, up to 203 and then start again at 1; the last block is cut to what
    // is left.
    for (int block = 1; start < left.size(); block = block % 203 + 1)
    {
        const int n = (int) std::min<size_t> ((size_t) block, left.size() - start);
        narrow.process (left.data() + start, right.data() + start, n);
        wide.process (wideLeft.data() + start, wideRight.data() + start, n);
        start += (size_t) n;
    }
    for (size_t i = 0; i < left.size(); ++i)
    {
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different.
        ASSERT_EQ (0, std::memcmp (&left[i], &wideLeft[i], sizeof (float))) << i;
        ASSERT_EQ (0, std::memcmp (&right[i], &wideRight[i], sizeof (float))) << i;
    }
}
