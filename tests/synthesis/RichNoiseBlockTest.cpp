/*
 * Holds the block form of the noise chain, which runs both channels together, to two single chains
 * stepped sample by sample. For each of four settings, in plain and AVX2 form, one chain is made
 * and copied into the pair and into the two lone chains, so that all start alike. Five blocks of
 * random input then pass through both ways with nothing reset in between, so a filter state
 * carried over wrongly shows in a later block. The results must be equal, not merely close.
 */
#include "synthesis/RichNoiseBlock.h"

#include "platform/simd/InstructionSet.h"
#include "support/DrumSounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using kelvotest::setValue;

// One parameter to set; the id is only pointed to, which is enough for the string literals used
// here.
struct Setting
{
    const char* id;
    float value;
};
} // namespace

TEST (RichNoiseBlock, BothChannelsInABlockAreEachChannelAloneForEitherLaneWidth)
{
    // Peaks on and off in every position, the tail on and off and swelling, a click or none; blocks of
    // several lengths carry the filters' states on. Each channel of the block gives what its own chain
    // gives one sample at a time, in the plain and the AVX2 form alike.
    const std::vector<std::vector<Setting>> cases = {
        {},
        { { "p1Gain", 0.0f }, { "p3Gain", 0.0f }, { "tailTone", 2500.0f }, { "tailSwell", 20.0f } },
        { { "p2Gain", 0.0f }, { "p4Gain", 0.0f }, { "attack", 0.0f }, { "tailTone", 20000.0f } },
        { { "attack", 1.0f },
          { "attackQ", 4.0f },
          { "attackHz", 7000.0f },
          { "noiseHP", 2000.0f },
          { "noiseLP", 5000.0f } },
    };
    // No two peaks share a frequency, gain or Q, so a peak that took another's coefficients would
    // change the output.
    const Setting distinctPeaks[] = { { "p1Hz", 300.0f }, { "p2Hz", 1200.0f }, { "p3Hz", 4000.0f }, { "p4Hz", 9000.0f },
                                      { "p1Gain", 0.3f }, { "p2Gain", 0.6f },  { "p3Gain", 0.8f },  { "p4Gain", 0.45f },
                                      { "p1Q", 0.7f },    { "p2Q", 2.0f },     { "p3Q", 5.0f },     { "p4Q", 9.0f } };
    const size_t blocks[] = { 1, 240, 17, 240, 96 };
    for (size_t c = 0; c < cases.size(); ++c)
        for (const bool wide : { false, true })
        {
            if (wide && ! simd::wideLanes())
                continue;
            auto sound = kelvotest::defaultSound (drum::kSnare, 3);
            for (const auto& s : distinctPeaks)
                setValue (sound, s.id, s.value);
            // Applied after the distinct peaks, so a case can override them: the second case puts
            // p1Gain at 0 in place of 0.3, while the empty first case keeps all four peaks.
            for (const auto& s : cases[c])
                setValue (sound, s.id, s.value);
            const drum::SoundValues values (sound);
            const drum::rich::NoiseSettings settings (values);
            const auto chain = drum::rich::NoiseChain::make (values, settings);
            auto left = chain, right = chain;
            drum::rich::NoiseChainPair pair (chain, chain);

            // Started again for each case and lane width, so the plain and wide forms meet the
            // same input.
            drum::blocks::Random noise (77, simd::activeInstructionSet());
            size_t n = 0;
            for (const size_t count : blocks)
            {
                std::vector<double> xLeft (count), xRight (count), t (count), fade (count), rattle (count),
                    tail (count), attack (count);
                std::vector<drum::rich::BurstEnvelope::Value> envLeft (count), envRight (count);
                // n is not reset between blocks, so time runs on: after blocks of 1 and 240 the
                // third one starts at sample 241.
                for (size_t i = 0; i < count; ++i, ++n)
                {
                    xLeft[i] = noise.bipolar();
                    xRight[i] = noise.bipolar();
                    t[i] = static_cast<double> (n) / 48000.0;
                    fade[i] = noise.uniform();
                    rattle[i] = 1.0 + noise.uniform();
                    tail[i] = noise.uniform();
                    attack[i] = noise.uniform();
                    envLeft[i] = { noise.uniform(), noise.uniform() };
                    envRight[i] = { noise.uniform(), noise.uniform() };
                }
                // The struct takes pointers into the vectors above, one value for each sample, so
                // they must stay alive and unresized during the call. The closing 0.002 is a
                // single number for the whole block, and the lone chains get the same one.
                const drum::rich::NoiseBlockInput in { xLeft.data(),  xRight.data(), envLeft.data(), envRight.data(),
                                                       t.data(),      fade.data(),   rattle.data(),  tail.data(),
                                                       attack.data(), 0.002 };
                std::vector<double> outLeft (count), outRight (count);
                drum::rich::runNoisePair (pair, settings, in, count, outLeft.data(), outRight.data(),
                                          wide ? simd::InstructionSet::avx2 : simd::InstructionSet::baseline);
                for (size_t i = 0; i < count; ++i)
                {
                    // step is handed a body of 0 when the tail is off, whereas the block gets the
                    // body as drawn along with the settings. The block form therefore has to leave
                    // the body out by itself to match.
                    const double bodyLeft = settings.tailOn ? envLeft[i].body : 0.0,
                                 bodyRight = settings.tailOn ? envRight[i].body : 0.0;
                    // Each chain is stepped exactly once per sample and in order, as every step
                    // moves its filter states on.
                    const double l = left.step (settings, xLeft[i], envLeft[i].value, bodyLeft, t[i], fade[i],
                                                rattle[i], tail[i], 0.002, attack[i]);
                    const double r = right.step (settings, xRight[i], envRight[i].value, bodyRight, t[i], fade[i],
                                                 rattle[i], tail[i], 0.002, attack[i]);
                    ASSERT_EQ (outLeft[i], l) << "case " << c << (wide ? " wide" : " plain") << " sample " << i;
                    ASSERT_EQ (outRight[i], r) << "case " << c << (wide ? " wide" : " plain") << " sample " << i;
                }
            }
        }
    // Placed at the end so that the plain form has been compared before the test is marked as
    // skipped.
    if (! simd::wideLanes())
        GTEST_SKIP() << "no AVX2 on this processor: the plain form alone was held to the channels";
}
