#include "synthesis/FMOperatorChunk.h"

#include "support/DrumSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
uint64_t bitPattern (double x)
{
    uint64_t bits = 0;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

// A chunk of tame operators gives the same numbers in the tame and the checked lane form, output and
// carried state alike: the renderer may pick either for any chunk.
TEST (FMOperatorChunk, CheckedFormGivesTheTameFormsNumbersToTheBit)
{
    using drum::fmdetail::CheckedLanes;
    using drum::fmdetail::kChunkSamples;
    using drum::fmdetail::TameLanes;

    for (int variant = 0; variant < 8; ++variant)
    {
        const int routing = variant % 4;
        const float width = variant < 4 ? 0.7f : 0.0f;
        auto sound = kelvotest::defaultSound (drum::kFm, 1);
        const std::pair<const char*, float> values[] = { { "algo", static_cast<float> (routing) },
                                                         { "coreWidth", width },
                                                         { "feedback", 0.6f },
                                                         { "drop", 24.0f },
                                                         { "op2Index", 6.0f },
                                                         { "op3Index", 4.0f },
                                                         { "op4Index", 3.0f },
                                                         { "c2Lvl", 0.7f },
                                                         { "click", 0.5f },
                                                         { "drive", 0.4f } };
        for (const auto& [id, value] : values)
            kelvotest::setValue (sound, id, value);
        drum::FMVoice tame;
        tame.start (drum::fmPatch (sound), 48000.0, 0, 0.002, 1, 1, 0.3, simd::InstructionSet::baseline);
        auto checked = tame;

        double peak = 0.0;
        for (int chunk = 0; chunk < 40; ++chunk)
        {
            const int count = chunk % 2 == 0 ? kChunkSamples : 1 + chunk % 7; // odd lengths end off a pair
            drum::fmdetail::SampleInputs inputs[kChunkSamples];
            tame.prepareChunk (nullptr, inputs, count);
            checked.prepareChunk (nullptr, inputs, count);
            ASSERT_TRUE (drum::fmdetail::phasesWithinTurn (tame));
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE (drum::fmdetail::modulationTame (tame, inputs[i]));

            double tameOut[2][kChunkSamples], checkedOut[2][kChunkSamples];
            const auto run = [&] (auto lanes, drum::FMVoice& v, double (*out)[kChunkSamples])
            {
                using Lanes = decltype (lanes);
                switch (routing)
                {
                    case 0:
                        v.stereo ? drum::fmdetail::runPairChunk<Lanes, 0> (v, inputs, count, out[0], out[1])
                                 : drum::fmdetail::runMonoChunk<Lanes, 0> (v, inputs, count, out[0], out[1]);
                        break;
                    case 1:
                        v.stereo ? drum::fmdetail::runPairChunk<Lanes, 1> (v, inputs, count, out[0], out[1])
                                 : drum::fmdetail::runMonoChunk<Lanes, 1> (v, inputs, count, out[0], out[1]);
                        break;
                    case 2:
                        v.stereo ? drum::fmdetail::runPairChunk<Lanes, 2> (v, inputs, count, out[0], out[1])
                                 : drum::fmdetail::runMonoChunk<Lanes, 2> (v, inputs, count, out[0], out[1]);
                        break;
                    default:
                        v.stereo ? drum::fmdetail::runPairChunk<Lanes, 3> (v, inputs, count, out[0], out[1])
                                 : drum::fmdetail::runMonoChunk<Lanes, 3> (v, inputs, count, out[0], out[1]);
                        break;
                }
            };
            run (TameLanes {}, tame, tameOut);
            run (CheckedLanes {}, checked, checkedOut);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < count; ++i)
                {
                    ASSERT_EQ (bitPattern (tameOut[channel][i]), bitPattern (checkedOut[channel][i]))
                        << "routing " << routing << ", width " << width << ", chunk " << chunk << ", sample " << i;
                    peak = std::max (peak, std::abs (tameOut[channel][i]));
                }
            ASSERT_EQ (std::memcmp (tame.phase, checked.phase, sizeof (tame.phase)), 0);
            ASSERT_EQ (std::memcmp (tame.fb1, checked.fb1, sizeof (tame.fb1)), 0);
            ASSERT_EQ (std::memcmp (tame.antiAliasState, checked.antiAliasState, sizeof (tame.antiAliasState)), 0);
        }
        EXPECT_GT (peak, 0.1) << "routing " << routing << ", width " << width;
    }
}
} // namespace
