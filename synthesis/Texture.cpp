#include "synthesis/Texture.h"

#include "synthesis/TextureLayer.h"

#include <algorithm>

namespace drum
{
void addTexture (std::vector<double>& L, std::vector<double>& R, const float* texture, double, float seed)
{
    TextureLayer layer (texture, seed);
    if (! layer.active())
        return;

    const bool wide = layer.wide();
    const size_t windowSamples = layer.windowSamples();
    const double a = layer.leftShare(), b = layer.sideShare();
    layTexture (L, R, wide, [&layer, windowSamples, a, b] (size_t n)
    {
        const auto s = layer.next (n < windowSamples, static_cast<double> (n) / blocks::kRate);
        return TextureAdd { s.left, a * s.left + b * s.right };
    });
}

bool textureSamples (std::vector<double>& left, std::vector<double>& right, size_t length, const float* texture, float seed)
{
    TextureLayer layer (texture, seed);
    right.clear();
    if (! layer.active())
    {
        left.clear();
        return false;
    }

    const bool wide = layer.wide();
    left.resize (length);
    if (wide)
        right.resize (length);
    const size_t windowSamples = layer.windowSamples();
    const double a = layer.leftShare(), b = layer.sideShare();
    const size_t inside = std::min (length, windowSamples);
    layer.windowRun (0, inside, left.data(), wide ? right.data() : nullptr, a, b);
    // Past the window only the crackles ring on.
    layer.ringOut (left.data() + inside, wide ? right.data() + inside : nullptr, length - inside, a, b);
    return true;
}
} // namespace drum
