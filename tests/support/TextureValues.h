#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

namespace kelvotest
{
// Texture values in schema order: floor, floorTone, floorLen, crackle, crackleLvl, width, crackleDecay.
struct TextureValues
{
    float floor = 0.0f, floorTone = 4000.0f, floorLen = 400.0f, crackle = 0.0f, crackleLvl = 0.0f, width = 0.0f,
          crackleDecay = 0.2f;

    const float* data() const { return &floor; }
};

// A smooth sound for the texture to lie over.
inline std::vector<double> ramp (size_t length)
{
    std::vector<double> x (length);
    for (size_t i = 0; i < length; ++i)
        x[i] = 0.5 * std::sin (0.01 * static_cast<double> (i));
    return x;
}
} // namespace kelvotest
