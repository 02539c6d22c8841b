/*
 * Exercises the rendering path of the noisy drums, which are the snare, the clap and both hats: a
 * sound's values set up a drum::NoisyFrame, a model fills raw channels, and texture, grit and
 * finishing follow. Some tests render through drum::renderClassicNoisy and judge the finished
 * buffer, while others build the frame and call a model themselves to see its raw samples. The
 * frame has to exist before the buffers, because it decides whether there is a right channel, and
 * it carries noise state through the render. The early stop is compared byte for byte with a
 * full-length render, and the paired channel stages with two single passes.
 */
#include "synthesis/ClassicFrame.h"
#include "synthesis/BiquadSection.h"
#include "synthesis/ClassicHat.h"
#include "synthesis/ClassicSnareClap.h"
#include "synthesis/Finishing.h"
#include "synthesis/SoundValues.h"
#include "synthesis/Texture.h"
#include "synthesis/TextureAhead.h"

#include "support/DrumSounds.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using kelvotest::setValue;

// The kick is not among these kinds: it has a renderer of its own, drum::renderClassicKick, and
// takes no frame.
constexpr drum::Kind kNoisyKinds[] = { drum::kSnare, drum::kClap, drum::kClosedHat, drum::kOpenHat };

// Grit is turned off here because it holds and rounds samples, which would cover small differences
// between renders. Cases that want grit set it again afterwards.
drum::Sound firstGeneration (drum::Kind kind)
{
    auto sound = kelvotest::defaultSound (kind, 1);
    setValue (sound, "grit", 0.0f);
    return sound;
}

TEST (ClassicFrame, CoreWidthOrAnActiveWideTextureMakesTheSoundStereo)
{
    struct Case
    {
        const char* name;
        float coreWidth, floor, crackle, width;
        int channels;
    };
    // Two channels have two possible causes: a core width above 0, or a texture width above 0
    // together with a floor or crackle that sounds. The last two rows take the second cause apart,
    // and each half alone must stay mono.
    const Case cases[] = {
        { "plain", 0.0f, 0.0f, 0.0f, 0.0f, 1 },
        { "core width", 0.5f, 0.0f, 0.0f, 0.0f, 2 },
        { "wide floor", 0.0f, 0.6f, 0.0f, 0.8f, 2 },
        { "wide crackle", 0.0f, 0.0f, 40.0f, 0.8f, 2 },
        { "width without floor or crackle", 0.0f, 0.0f, 0.0f, 1.0f, 1 },
        { "floor without width", 0.0f, 0.6f, 0.0f, 0.0f, 1 },
    };
    for (const auto kind : kNoisyKinds)
    {
        for (const auto& c : cases)
        {
            auto sound = firstGeneration (kind);
            setValue (sound, "coreWidth", c.coreWidth);
            setValue (sound, "floor", c.floor);
            setValue (sound, "crackle", c.crackle);
            setValue (sound, "width", c.width);
            const auto buffer = drum::renderClassicNoisy (sound);
            EXPECT_EQ (buffer.getNumChannels(), c.channels) << kind << " " << c.name;
            EXPECT_GT (buffer.getNumSamples(), 0) << kind << " " << c.name;
            // 2.5 s at 48 kHz make 120000 samples, the most a finished buffer may hold.
            EXPECT_LE (buffer.getNumSamples(), 120000);
            // getMagnitude takes the loudest sample over both channels, so a stereo sound is
            // scaled as a whole to this peak, about 1 dB below 1, and not channel by channel.
            EXPECT_FLOAT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.8912509f) << kind << " " << c.name;
        }
    }
}

TEST (ClassicFrame, SeedsRoundToWholeNumbersHalvesAwayFromZero)
{
    struct Case
    {
        float a, b;
        bool same;
    };
    // A pair is alike when both seeds round to the same whole number: 0.4 goes to 0 and matches 0,
    // while 0.5 goes to 1 and so matches 1 but not 0.
    const Case cases[] = {
        { 0.0f, 0.4f, true },   // both the defaults
        { -0.5f, -1.0f, true }, // -0.5 rounds to -1
        { 0.5f, 1.0f, true },   { 0.0f, 0.5f, false }, { 1.0f, 2.0f, false },
    };
    for (const auto kind : kNoisyKinds)
    {
        for (const auto& c : cases)
        {
            auto a = firstGeneration (kind), b = firstGeneration (kind);
            setValue (a, "seed", c.a);
            setValue (b, "seed", c.b);
            // Comparing the result with c.same tests both directions: seeds that round alike give
            // identical samples, and seeds that do not must be audible in each noisy kind.
            EXPECT_EQ (kelvotest::sameSamples (drum::renderClassicNoisy (a), drum::renderClassicNoisy (b)), c.same)
                << kind << ": " << c.a << " / " << c.b;
        }
    }
}

TEST (ClassicFrame, FullCoreWidthGivesTheRightChannelNoiseOfItsOwn)
{
    struct Case
    {
        float seed;
        uint32_t ownSeed; // noise C's seed
    };
    // At seed 0 the right noise starts from the fixed 779. For seed 5 the expected generator seed
    // is derived by generatorSeed, which gets the same 779 as its last argument.
    for (const auto& c : { Case { 0.0f, 779u }, Case { 5.0f, drum::blocks::generatorSeed (5.0, 0x01E1715Du, 779u) } })
    {
        auto sound = firstGeneration (drum::kClap);
        setValue (sound, "coreWidth", 1.0f);
        setValue (sound, "seed", c.seed);
        drum::NoisyFrame frame (sound, simd::activeInstructionSet());
        ASSERT_TRUE (frame.stereo());
        drum::blocks::Random own (c.ownSeed, simd::activeInstructionSet());
        // At full core width the left sample passed to rightNoise must leave no trace in the
        // result, hence the exact comparison. Both generators advance by one draw per turn, so one
        // extra or missing draw would shift everything after it.
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (frame.rightNoise (frame.noiseA.bipolar()), own.bipolar()) << c.seed << " " << i;
    }

    // The other end of the range: without core width the frame reports mono, and callers then
    // leave the right buffer empty.
    auto narrow = firstGeneration (drum::kClap);
    setValue (narrow, "coreWidth", 0.0f);
    EXPECT_FALSE (drum::NoisyFrame (narrow, simd::activeInstructionSet()).stereo());
}
} // namespace

namespace
{
using kelvotest::setIfPresent;

// The whole 2.5 s of the model, then texture, grit and finishing: what a render gave before it could
// stop early.
juce::AudioBuffer<float> renderWhole (const drum::Sound& sound)
{
    drum::NoisyFrame frame (sound, simd::activeInstructionSet());
    std::vector<double> L (drum::blocks::kModelLength, 0.0), R;
    // An empty R stands for a mono core. The sound can still end up with two channels, because a
    // wide texture is laid on after the model.
    if (frame.stereo())
        R.assign (L.size(), 0.0);
    // The models are called without an AudibleEnd here, so they have nothing to stop on. That is
    // what makes this render usable as the reference.
    if (sound.kind == drum::kSnare)
        drum::renderClassicSnare (sound, frame, L, R);
    else if (sound.kind == drum::kClap)
        drum::renderClassicClap (sound, frame, L, R);
    else
        drum::renderClassicHat (sound, frame, L, R);

    // The order is part of the result. Grit coarsens model and texture together, so laying the
    // texture on afterwards would leave it smooth and change the samples.
    const drum::SoundValues values (sound);
    const auto texture = values.texture();
    drum::addTexture (L, R, texture.data(), 48000.0, values.seed(), simd::activeInstructionSet());
    drum::blocks::applyGrit (L, R, values["grit"]);
    return drum::finish (L, R);
}
} // namespace

TEST (ClassicFrame, EarlyEndFinishesExactlyLikeTheWholeRender)
{
    // The bound behind the early end must hold for long decays, ringing output filters, hard drive,
    // coarse grit, crackles late in a long texture window and stereo cores alike; the texture made ahead
    // of the model must land as drum::addTexture lays it, on mono and stereo cores.
    struct Setting
    {
        const char* id;
        float value;
    };
    const std::vector<std::vector<Setting>> cases = {
        {},
        { { "coreWidth", 1.0f },
          { "floor", 0.7f },
          { "floorLen", 2000.0f },
          { "crackle", 150.0f },
          { "crackleLvl", 1.0f },
          { "crackleDecay", 4.0f },
          { "width", 1.0f },
          { "seed", 321.0f } },
        { { "grit", 1.0f }, { "drive", 1.0f }, { "lp", 500.0f } },
        { { "floor", 0.6f }, { "width", 0.8f }, { "crackle", 30.0f }, { "crackleLvl", 0.4f } }, // a mono core made wide
        { { "grit", 0.2f },
          { "coreWidth", 0.4f },
          { "crackle", 20.0f },
          { "crackleLvl", 0.6f },
          { "floorLen", 60.0f } },
        { { "noiseDecay", 600.0f },
          { "bodyDecay", 900.0f },
          { "tailDecay", 900.0f },
          { "decay", 3000.0f },
          { "shape", 0.0f },
          { "noiseShape", 0.0f },
          { "bursts", 6.0f },
          { "spacing", 40.0f } },
    };
    for (const auto kind : kNoisyKinds)
    {
        for (size_t c = 0; c < cases.size(); ++c)
        {
            auto sound = firstGeneration (kind);
            // Each row runs on all four kinds, although ids such as bursts and spacing mean
            // something only to some of them. That is why setIfPresent is used here and not
            // setValue.
            for (const auto& s : cases[c])
                setIfPresent (sound, s.id, s.value);

            const auto whole = renderWhole (sound);
            const auto early = drum::renderClassicNoisy (sound);
            ASSERT_GT (whole.getNumSamples(), 0) << kind << " case " << c;
            // The counts must agree before the loop below, since memcmp reads the full length of
            // the reference from both buffers.
            ASSERT_EQ (early.getNumChannels(), whole.getNumChannels()) << kind << " case " << c;
            ASSERT_EQ (early.getNumSamples(), whole.getNumSamples()) << kind << " case " << c;
            // Bytes are compared and not float values, so even a zero with the other sign counts
            // as a difference.
            for (int ch = 0; ch < whole.getNumChannels(); ++ch)
                EXPECT_EQ (0, std::memcmp (whole.getReadPointer (ch), early.getReadPointer (ch),
                                           sizeof (float) * static_cast<size_t> (whole.getNumSamples())))
                    << kind << " case " << c << " channel " << ch;
        }
    }
}

TEST (ClassicFrame, ModelStopsEarlyOnceItsTailIsProvenOver)
{
    // A plain sound of each kind, without texture or grit: well inside 2.5 s the model stops and leaves
    // the rest 0. A texture window reaching past that point holds it back.
    for (const auto kind : kNoisyKinds)
    {
        for (const float floorLen : { 30.0f, 2000.0f })
        {
            auto sound = firstGeneration (kind);
            setValue (sound, "floor", 0.5f);
            setValue (sound, "floorLen", floorLen);
            drum::NoisyFrame frame (sound, simd::activeInstructionSet());
            // R stays empty, which fits only a frame without core width; a stereo frame would need
            // a right buffer as long as L.
            std::vector<double> L (drum::blocks::kModelLength, 0.0), R, textureLeft, textureRight;
            const drum::SoundValues values (sound);
            const auto texture = values.texture();
            // The AudibleEnd below is built on this texture, so the model can take its window into
            // account before it stops. Both objects have to live until the model returns.
            drum::TextureAhead ahead (textureLeft, textureRight, L.size(), texture.data(), values.seed(),
                                      simd::activeInstructionSet());
            drum::blocks::AudibleEnd audible (ahead, 0.0);
            if (kind == drum::kSnare)
                drum::renderClassicSnare (sound, frame, L, R, &audible);
            else if (kind == drum::kClap)
                drum::renderClassicClap (sound, frame, L, R, &audible);
            else
                drum::renderClassicHat (sound, frame, L, R, &audible);

            // One past the last nonzero sample, so zeros inside the sound do not count as its end.
            size_t made = 0;
            for (size_t i = 0; i < L.size(); ++i)
                if (L[i] != 0.0)
                    made = i + 1;
            // Half the model is 60000 samples, or 1.25 s. A floor of 2000 ms covers 96000 samples
            // and starts to fade at two thirds, sample 64000, so 72000 lies a quarter of the way
            // into the fade, where the model must still be running.
            if (floorLen < 100.0f)
                EXPECT_LT (made, L.size() / 2) << kind;
            else
                EXPECT_GT (made, 72000u) << kind << ": the floor fades out only over the last third of its 2 s window";
        }
    }
}

namespace
{
// A channel of two filters before the drive and one after, alone and as a stereo pair.
struct TwoFilterChannel
{
    drum::Biquad before1, before2, after;
    // drum::channelStages reaches the filter after the drive through this member, while the
    // filters before it are run by the callback. The name therefore has to stay the same in both
    // structs.
    double afterDrive (double x) noexcept { return after.process (x); }
};

struct TwoFilterPair
{
    drum::BiquadPair before1, before2, after;
    drum::math::Double2 afterDrive (drum::math::Double2 x) noexcept { return after.process (x); }
};
} // namespace

TEST (ClassicFrame, PairedChannelStagesGiveEachChannelItsOwnSamples)
{
    // Both stage forms over the same noise: the paired one must give each channel the bits it gets from
    // its own pass, with drive inputs on both sides of the drive's split between its two formulas, and
    // carry every filter state over from one block to the next.
    TwoFilterChannel left;
    drum::blocks::setFilter (left.before1, drum::BiquadShape::bandPass, 3000.0, 1.2);
    drum::blocks::setFilter (left.before2, drum::BiquadShape::highPass, 400.0, 1.4142);
    drum::blocks::setFilter (left.after, drum::BiquadShape::lowPass, 9000.0, 1.4142);
    // Copied before any sample has run, so both channels start from the same filter state. The new
    // first filter and separate noise then make them differ, which would expose swapped or mixed
    // channels.
    auto right = left;
    drum::blocks::setFilter (right.before1, drum::BiquadShape::bandPass, 5000.0, 0.8);
    // Built before the single filters process anything, so that both forms set out from the same
    // state.
    TwoFilterPair pair { drum::BiquadPair::of (left.before1, right.before1),
                         drum::BiquadPair::of (left.before2, right.before2),
                         drum::BiquadPair::of (left.after, right.after) };

    const drum::blocks::Drive shaper (4.0);
    drum::blocks::Random noise (77u, simd::activeInstructionSet());
    constexpr size_t kBlocks = 3;
    for (size_t block = 0; block < kBlocks; ++block)
    {
        // Two full blocks, then one of 101 samples. The odd length makes sure that the leftover
        // after steps of two or more is handled as well.
        const size_t count = block + 1 < kBlocks ? drum::kNoisyBlock : 101;
        // The inputs are drawn into buffers first so that both forms read the same numbers.
        // Drawing inside the callbacks would hand each pass different noise.
        std::vector<double> inLeft (count), inRight (count), gain (count);
        for (size_t i = 0; i < count; ++i)
        {
            inLeft[i] = noise.bipolar();
            inRight[i] = noise.bipolar();
            gain[i] = 3.0 * noise.uniform();
        }

        std::vector<double> aloneLeft (count), aloneRight (count), pairedLeft (count), pairedRight (count);
        const auto alone = [&] (TwoFilterChannel& c, const std::vector<double>& in, std::vector<double>& out)
        {
            // The callback advances two filters, so it must be called exactly once per index and
            // in rising order.
            drum::channelStages (
                c, [&] (size_t i) { return gain[i] * c.before2.process (c.before1.process (in[i])); }, shaper,
                out.data(), count);
        };
        alone (left, inLeft, aloneLeft);
        alone (right, inRight, aloneRight);
        drum::channelStagesPair (
            pair,
            [&] (size_t i) {
                return gain[i] *
                       pair.before2.process (pair.before1.process (drum::math::Double2 { inLeft[i], inRight[i] }));
            },
            shaper, pairedLeft.data(), pairedRight.data(), count);

        // The filters are not reset between blocks, so a state lost at the end of one block shows
        // up as a mismatch in the next.
        EXPECT_EQ (0, std::memcmp (aloneLeft.data(), pairedLeft.data(), count * sizeof (double))) << "block " << block;
        EXPECT_EQ (0, std::memcmp (aloneRight.data(), pairedRight.data(), count * sizeof (double)))
            << "block " << block;
    }
}
