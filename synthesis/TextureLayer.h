#pragma once
#include "synthesis/SynthBlocks.h"

#include <cstddef>

namespace drum
{
// The texture's noise floor and crackles, one sample at a time: a low-passed noise floor that fades in
// and out over its window, random crackles that start inside the window and each decay exponentially,
// and an independent right-channel floor and crackle for width. drum::addTexture lays it over a rendered
// sound; the third-generation kick runs it inside its own sample loop. Both draw the same generators in
// the same order, so a texture sounds alike wherever it is laid.
class TextureLayer
{
public:
    // `texture` points at the seven texture values in texture-row order ("floor", "floorTone",
    // "floorLen", "crackle", "crackleLvl", "width", "crackleDecay"); `seedValue` is the sound's seed. The
    // generators refill as wide as `lanes` allows, with the same numbers.
    TextureLayer (const float* texture, double seedValue, simd::InstructionSet lanes) noexcept;

    // A floor above -inf dB or a crackle rate above 0: without either the texture adds nothing.
    bool active() const noexcept { return floorGain > 0.0 || crackles; }

    // A width above 0: the right channel gets its own floor and crackle.
    bool wide() const noexcept { return widthValue > 0.0; }

    // The window length in seconds, and in whole samples at 48 kHz (truncated).
    double windowSeconds() const noexcept { return window; }
    size_t windowSamples() const noexcept;

    // How much of the left texture (a) and of the right channel's own texture (b) a wide right channel
    // carries.
    double leftShare() const noexcept { return mixA; }
    double sideShare() const noexcept { return mixB; }

    struct Sample
    {
        double left = 0.0;  // left floor plus left crackle
        double right = 0.0; // right floor plus right crackle; 0 unless wide
    };

    // The texture of the next sample, at t seconds. Inside the window the floors are drawn and crackles
    // may start; outside it only the crackles that already sound ring on. Call once per sample, in order:
    // the crackles decay after each call, so a crackle sounds at full size in the sample it starts.
    Sample next (bool insideWindow, double t) noexcept;

    // Writes what `count` calls of next inside the window give, for samples first, first + 1, ...:
    // left, and (when not null) right as a x left + b x right. The two channels' floors are filtered
    // side by side, each with the sums of its own.
    void windowRun (size_t first, size_t count, double* left, double* right, double a, double b) noexcept;

    // Writes what `count` calls of next outside the window give, left and (when not null) right as
    // a x left + b x right; once the crackles' decay comes to rest, the samples that follow repeat.
    void ringOut (double* left, double* right, size_t count, double a, double b) noexcept;

    // Outside the window: the largest size either channel's sounding crackle can still reach, as crackles
    // only decay there (infinity for a crackle decay that would not shrink them).
    double ringingBound() const noexcept;

private:
    // Positions of the values the constructor's `texture` points at, in texture-row order.
    enum Value : size_t
    {
        floorLevel,
        floorTone,
        floorLen,
        crackleRate,
        crackleLevel,
        width,
        crackleDecay
    };

    // One channel's floor noise and crackle.
    struct Channel
    {
        Channel (uint32_t floorSeed, uint32_t crackleSeed, double floorTone, simd::InstructionSet lanes) noexcept;

        double floorAt (double gain, double envelope) noexcept;
        void maybeCrackle (double chance, double gain, double envelope) noexcept;

        blocks::Random floorNoise, crackleNoise;
        Biquad lowPass1, lowPass2;
        double crackle = 0.0;
    };

    // The floor's rise over its first moments and fall over the last third of the window, at t seconds.
    double envelopeAt (double t) const noexcept;

    double floorGain, crackleGain, window, chance, crackleFall, widthValue, mixA, mixB;
    bool crackles;
    Channel left, right;
};
} // namespace drum
