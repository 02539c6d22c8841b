#pragma once
#include "platform/simd/InstructionSet.h"

#include <cstddef>
#include <vector>

namespace drum
{
// Lays a texture over a rendered sound at 48 kHz, in place: a low-passed noise floor that fades in and
// out over its window, random decaying crackles within the window, and stereo width made of an
// independent right-channel floor and crackle. `texture` points at the seven texture values in schema
// order ("floor", "floorTone", "floorLen", "crackle", "crackleLvl", "width", "crackleDecay"); `seed`
// is the sound's seed value. R is empty (mono) or as long as L; a width above 0 on a mono sound with an
// active floor or crackle makes it stereo. With neither floor nor crackle nothing changes. The rate
// argument is not read. The generators refill as wide as `lanes` allows, with the same numbers.
void addTexture (std::vector<double>& L, std::vector<double>& R, const float* texture, double sampleRate, float seed,
                 simd::InstructionSet lanes);

// What a texture adds at one sample: `left` to L, and `right` to R when the texture is wide.
struct TextureAdd
{
    double left = 0.0;
    double right = 0.0;
};

// How every render lays a texture over a sound, in place: a wide texture makes a mono sound stereo
// first; L takes each sample's left addition, R its right one when the texture is wide, else the left
// one as well. `at (n)` gives sample n's TextureAdd and is called once per sample, in order.
template <typename TextureAt>
void layTexture (std::vector<double>& L, std::vector<double>& R, bool wide, TextureAt&& at)
{
    if (wide && R.empty())
        R = L;
    for (size_t n = 0; n < L.size(); ++n)
    {
        const TextureAdd add = at (n);
        L[n] += add.left;
        if (n < R.size())
            R[n] += wide ? add.right : add.left;
    }
}
} // namespace drum
