/*
 * Runs two copies of one started voice side by side, chunk by chunk, one through each lane form of
 * runBaselineChunk. Each chunk is first prepared on both voices, then checked to be tame, then
 * rendered and compared. Neither voice is restarted between chunks, so an error in carried state
 * would also reach later output.
 */
#include "synthesis/FMVoiceBlock.h"

#include "support/DoubleBits.h"
#include "support/BusyFmPatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#pragma GCC diagnostic ignored "-Wpsabi"

// A chunk of tame operators gives the same numbers in the tame and the checked lane form, output and
// carried state alike: the renderer may pick either for any chunk.
TEST (FMOperatorChunk, CheckedFormGivesTheTameFormsNumbersToTheBit)
{
    using drum::fmdetail::kChunkSamples;

    for (int variant = 0; variant < 8; ++variant)
    {
        // Variants 0 to 3 take each routing at width 0.7, 4 to 7 repeat them at width 0; variant 6
        // is routing 2, width 0.
        const int routing = variant % 4;
        const float width = variant < 4 ? 0.7f : 0.0f;
        drum::FMVoice tame;
        tame.start (kelvotest::busyFmPatch (routing, width, 0.4f), 48000.0, 0, 0.002, 1, 1, 0.3,
                    simd::InstructionSet::baseline);
        auto checked = tame;

        double peak = 0.0;
        for (int chunk = 0; chunk < 40; ++chunk)
        {
            // Odd chunks cycle through 2, 4, 6, 1, 3, 5, 7 samples, so every length from 1 to 7
            // occurs.
            const int count = chunk % 2 == 0 ? kChunkSamples : 1 + chunk % 7; // odd lengths end off a pair
            drum::fmdetail::SampleInputs inputs[kChunkSamples];
            // Both calls fill the same array, so the two forms read identical inputs.
            tame.prepareChunk (nullptr, inputs, count);
            checked.prepareChunk (nullptr, inputs, count);
            // Equality is only promised for tame chunks, so the test stops if the patch leaves
            // that range.
            ASSERT_TRUE (drum::fmdetail::phasesWithinTurn (tame));
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE (drum::fmdetail::modulationTame (tame, inputs[i]));

            double tameOut[2][kChunkSamples], checkedOut[2][kChunkSamples];
            const auto run = [&] (bool checkedForm, drum::FMVoice& v, double (*out)[kChunkSamples])
            {
                // The routing is a template argument and needs a constant in each call; default
                // stands for routing 3.
                switch (routing)
                {
                    case 0:
                        drum::fmdetail::runBaselineChunk<0> (v, inputs, count, checkedForm, out[0], out[1]);
                        break;
                    case 1:
                        drum::fmdetail::runBaselineChunk<1> (v, inputs, count, checkedForm, out[0], out[1]);
                        break;
                    case 2:
                        drum::fmdetail::runBaselineChunk<2> (v, inputs, count, checkedForm, out[0], out[1]);
                        break;
                    default:
                        drum::fmdetail::runBaselineChunk<3> (v, inputs, count, checkedForm, out[0], out[1]);
                        break;
                }
            };
            run (false, tame, tameOut);
            run (true, checked, checkedOut);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < count; ++i)
                {
                    // Comparing bits tells 0.0 from -0.0, which == would treat as equal.
                    ASSERT_EQ (kelvotest::bitsOf (tameOut[channel][i]), kelvotest::bitsOf (checkedOut[channel][i]))
                        << "routing " << routing << ", width " << width << ", chunk " << chunk << ", sample " << i;
                    peak = std::max (peak, std::abs (tameOut[channel][i]));
                }
            ASSERT_EQ (std::memcmp (tame.phase, checked.phase, sizeof (tame.phase)), 0);
            ASSERT_EQ (std::memcmp (tame.fb1, checked.fb1, sizeof (tame.fb1)), 0);
            ASSERT_EQ (std::memcmp (tame.antiAliasState, checked.antiAliasState, sizeof (tame.antiAliasState)), 0);
        }
        // Two silent voices would agree trivially.
        EXPECT_GT (peak, 0.1) << "routing " << routing << ", width " << width;
    }
}
