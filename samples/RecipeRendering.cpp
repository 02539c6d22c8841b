// Recipes as playable sound: the rendered drum at 48 kHz and, for an FM recipe, the patch the live
// FM voice plays instead of the rendered audio.
#include "samples/SampleBank.h"
#include "synthesis/DrumRecipe.h"
#include "synthesis/DrumRender.h"
#include "synthesis/FMVoice.h"
#include "synthesis/ParamSpec.h"
#include "synthesis/Retiming.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kMinusOneDbfs = 0.8912509381337456;
constexpr double kFmHeadroom = 0.3981071705534972; // -8 dB below the drums' peak
constexpr double kSilentPeak = 1e-9;
} // namespace

juce::AudioBuffer<float> SampleBank::renderRecipe (const juce::String& recipe, double stretch, double semitones)
{
    drum::Sound sound;
    if (! drum::fromRecipe (recipe, sound))
        return {};
    return drum::render (drum::retimed (sound, stretch, semitones), kTargetRate);
}

void SampleBank::attachFM (SampleBuffer& buffer, const juce::String& recipe, double stretch)
{
    drum::Sound sound;
    if (! drum::fromRecipe (recipe, sound) || sound.kind != drum::kFm ||
        sound.values.size() != drum::specs (drum::kFm, sound.version).size())
        return;

    // Stretched but never pitched: the voice that plays the patch brings its own pitch.
    sound = drum::retimed (sound, stretch, 0.0);
    buffer.fm = drum::fmPatch (sound);

    std::vector<double> left, right;
    drum::renderFMRaw (sound, SampleBank::kTargetRate, left, right);
    double peak = 0.0;
    for (const double x : left)
        peak = std::max (peak, std::abs (x));
    for (const double x : right)
        peak = std::max (peak, std::abs (x));

    // The live voice plays as loud as the rendered sound would: raw peak to -1 dBFS, then 8 dB down.
    buffer.fmGain = peak > kSilentPeak ? kMinusOneDbfs / peak * kFmHeadroom : kFmHeadroom;
    buffer.hasFM = buffer.fm.valid;
}
