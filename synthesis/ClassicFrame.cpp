#include "synthesis/ClassicFrame.h"

#include "synthesis/ClassicHat.h"
#include "synthesis/ClassicSnareClap.h"
#include "synthesis/Finishing.h"
#include "synthesis/SoundValues.h"
#include "synthesis/Texture.h"
#include "synthesis/WorkBuffers.h"

#include <algorithm>
#include <cmath>

namespace drum
{
namespace
{
constexpr uint32_t kNoiseAMix = 0x01E034EFu, kNoiseADefault = 777u;
constexpr uint32_t kNoiseBMix = 0x01E0D326u, kNoiseBDefault = 778u;
constexpr uint32_t kNoiseCMix = 0x01E1715Du, kNoiseCDefault = 779u;

double seedOf (const Sound& sound) { return SoundValues (sound)["seed"]; }
} // namespace

NoisyFrame::NoisyFrame (const Sound& sound, simd::InstructionSet instructionSet)
        : lanes (instructionSet), seedValue (seedOf (sound)), coreWidth (SoundValues (sound)["coreWidth"]),
          sideGain (std::sqrt (std::max (0.0, 1.0 - (1.0 - coreWidth) * (1.0 - coreWidth)))),
          noiseA (blocks::generatorSeed (seedValue, kNoiseAMix, kNoiseADefault), lanes),
          noiseB (blocks::generatorSeed (seedValue, kNoiseBMix, kNoiseBDefault), lanes),
          noiseC (blocks::generatorSeed (seedValue, kNoiseCMix, kNoiseCDefault), lanes)
{
}

juce::AudioBuffer<float> renderClassicNoisy (const Sound& sound)
{
    // The lane width every generator of the render refills with, chosen once for the render.
    NoisyFrame frame (sound, simd::activeInstructionSet());
    auto& work = blocks::threadWorkBuffers();
    auto& L = work.left;
    auto& R = work.right;
    L.assign (blocks::kModelLength, 0.0);
    if (frame.stereo())
        R.assign (blocks::kModelLength, 0.0);
    else
        R.clear();

    // The model may stop early once its own bound, with the texture and grit still to come, proves the
    // finished tail over; that needs the texture's window ahead of time, made before the model.
    const SoundValues values (sound);
    const auto texture = values.texture();
    TextureAhead textureAhead (work.textureLeft, work.textureRight, blocks::kModelLength, texture.data(), values.seed(),
                               frame.lanes);
    blocks::AudibleEnd audible (textureAhead, values["grit"]);

    switch (sound.kind)
    {
        case kSnare:
            renderClassicSnare (sound, frame, L, R, &audible);
            break;
        case kClap:
            renderClassicClap (sound, frame, L, R, &audible);
            break;
        case kClosedHat:
        case kOpenHat:
            renderClassicHat (sound, frame, L, R, &audible);
            break;
        default:
            return {};
    }

    // The texture made ahead goes on as every texture does.
    textureAhead.lay (L, R);

    blocks::applyGrit (L, R, values["grit"]);

    return finish (L, R);
}
} // namespace drum
