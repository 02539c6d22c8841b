/*
 * Runs a TextureLayer across a finished sound, from its first sample to its last, and adds the
 * result in place through layTexture.
 */
#include "synthesis/Texture.h"

#include "synthesis/TextureLayer.h"

#include <algorithm>

namespace drum
{
void addTexture (std::vector<double>& L, std::vector<double>& R, const float* texture, double, float seed,
                 simd::InstructionSet lanes)
{
    TextureLayer layer (texture, seed, lanes);
    if (! layer.active())
        return;

    const bool wide = layer.wide();
    const size_t windowSamples = layer.windowSamples();
    const double a = layer.leftShare(), b = layer.sideShare();
    layTexture (L, R, wide,
                [&layer, windowSamples, a, b] (size_t n)
                {
                    // Samples past the window still call next, so that crackles begun inside it
                    // ring on to the end.
                    const auto s = layer.next (n < windowSamples, static_cast<double> (n) / blocks::kRate);
                    return TextureAdd { s.left, a * s.left + b * s.right };
                });
}
} // namespace drum
