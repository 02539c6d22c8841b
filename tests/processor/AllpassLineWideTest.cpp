#include <gtest/gtest.h>
#include <cstring>
#include "platform/simd/InstructionSet.h"
#include "processor/AllpassLineWide.h"
#include "support/Signals.h"

using namespace kelvotest;

TEST (AllpassLineWide, GivesTheNarrowFormsBits)
{
    if (! simd::wideLanes())
        GTEST_SKIP() << "this processor has no AVX2";
    // Lines shorter and longer than a vector, and blocks of every length up to a few hundred, so
    // that runs end at the line's wrap, at the block's end and on every remainder.
    for (int length : { 1, 3, 8, 9, 16, 91 })
    {
        AllpassLine narrow, wide;
        narrow.resize (length);
        wide.resize (length);
        auto x = noise (20000, 0.8f, (unsigned) length);
        auto y = x;
        size_t start = 0;
        for (int block = 1; start < x.size(); block = block % 301 + 1)
        {
            const int n = (int) std::min<size_t> ((size_t) block, x.size() - start);
            narrow.process (x.data() + start, n, 0.4f);
            allpassRunWide (wide, y.data() + start, n, 0.4f);
            start += (size_t) n;
        }
        ASSERT_EQ (narrow.index, wide.index) << length;
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (0, std::memcmp (&x[i], &y[i], sizeof (float))) << length << ": " << i;
        EXPECT_EQ (0, std::memcmp (narrow.buffer.data(), wide.buffer.data(), sizeof (float) * (size_t) length))
            << length;
    }
}
