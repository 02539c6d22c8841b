#include "synthesis/TextureAhead.h"

#include "synthesis/AudibleEnd.h"
#include "synthesis/Texture.h"

#include <algorithm>
#include <cmath>

namespace drum
{
TextureAhead::TextureAhead (std::vector<double>& leftSamples, std::vector<double>& rightSamples, size_t length,
                            const float* texture, float seed, simd::InstructionSet lanes)
        : left (leftSamples), right (rightSamples), whole (length), layer (texture, seed, lanes),
          textured (layer.active()), wide (textured && layer.wide())
{
    left.clear();
    right.clear();
    left.reserve (whole);
    if (wide)
        right.reserve (whole);
    if (! textured)
        return;

    const size_t inside = std::min (whole, layer.windowSamples());
    left.resize (inside);
    if (wide)
        right.resize (inside);
    layer.windowRun (0, inside, left.data(), wide ? right.data() : nullptr, layer.leftShare(), layer.sideShare());
}

void TextureAhead::makeUpTo (size_t n) noexcept
{
    n = std::min (n, whole);
    const size_t from = left.size();
    if (n <= from)
        return;
    left.resize (n); // within the reserve: no allocation
    if (! textured)
        return; // zeros
    if (wide)
        right.resize (n);
    // Past the window only the crackles ring on.
    layer.ringOut (left.data() + from, wide ? right.data() + from : nullptr, n - from, layer.leftShare(),
                   layer.sideShare());
}

double TextureAhead::ringingBound() const noexcept
{
    if (! textured)
        return 0.0;
    // Left takes a crackle as it is; a wide right a x left + b x its own, which decay by the same factor.
    // The crackles only shrink from here on, so their present sizes bound every later sample.
    const double mix = wide ? std::max (1.0, std::abs (layer.leftShare()) + std::abs (layer.sideShare())) : 1.0;
    return blocks::kRoundingRoom * mix * layer.ringingBound();
}

void TextureAhead::lay (std::vector<double>& L, std::vector<double>& R)
{
    if (! textured)
        return;
    makeUpTo (L.size());
    const double* l = left.data();
    const double* r = wide ? right.data() : l; // a narrow texture has no right samples
    layTexture (L, R, wide, [l, r] (size_t n) { return TextureAdd { l[n], r[n] }; });
}
} // namespace drum
