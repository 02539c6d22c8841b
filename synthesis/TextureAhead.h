#pragma once
#include "synthesis/TextureLayer.h"

#include <cstddef>
#include <vector>

namespace drum
{
// The texture a model lays over its sound once it is made, made ahead only as far as a bound on it
// needs: the window, where floor and crackles come, at once; after it, where the crackles only ring
// down, in step with the model, and bounded meanwhile by their present size. Every sample comes out as
// drum::addTexture adds it.
class TextureAhead
{
public:
    // Makes the window's samples (up to `length`) into `left`, and `right` when the texture is wide
    // (else `right` stays empty: a right channel then gets the left texture). `texture` points at the
    // seven texture values in schema order, `seed` is the sound's seed value. Without floor or crackle
    // the samples are zeros. The two vectors are reserved for `length` samples and must outlive this. The
    // generators refill as wide as `lanes` allows.
    TextureAhead (std::vector<double>& left, std::vector<double>& right, size_t length, const float* texture,
                  float seed, simd::InstructionSet lanes);

    // Whether there is a texture to lay.
    bool active() const noexcept { return textured; }

    size_t length() const noexcept { return whole; }

    // How many samples are made so far; at least the window.
    size_t made() const noexcept { return left.size(); }

    // Makes the samples up to `n` (at most the length), in order.
    void makeUpTo (size_t n) noexcept;

    // No texture sample from the end of those made so far to the length exceeds this in size, on either
    // channel. Infinity for crackles that would not shrink.
    double ringingBound() const noexcept;

    const std::vector<double>& leftSamples() const noexcept { return left; }
    const std::vector<double>& rightSamples() const noexcept { return right; }

    // Lays the texture over the sound's first L.size() samples (at most the length), as every texture
    // goes on: a wide one makes a mono sound stereo.
    void lay (std::vector<double>& L, std::vector<double>& R);

private:
    std::vector<double>& left;
    std::vector<double>& right;
    size_t whole;
    TextureLayer layer;
    bool textured, wide;
};
} // namespace drum
