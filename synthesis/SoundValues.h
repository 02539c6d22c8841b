#pragma once
#include "synthesis/DrumSound.h"
#include "synthesis/ParamSpec.h"

#include <array>

namespace drum
{
// The values of a Sound read by recipe key, as the drum models read them: the first row of the sound's
// schema whose id is exactly the key gives the value at the same index, widened to double, and a key the
// schema does not carry reads 0. The sound must hold one value per schema row; the caller checks that.
class SoundValues
{
public:
    explicit SoundValues (const Sound& sound) noexcept;

    double operator[] (const char* id) const noexcept;

    // The value of row `index`, for models that read their own rows by position.
    double at (size_t index) const noexcept { return static_cast<double> (sound.values[index]); }

    // The seven texture values in texture-row order ("floor" .. "crackleDecay"), 0 where the schema has
    // no such row, ready for drum::addTexture.
    std::array<float, 7> texture() const noexcept;

    // The "seed" value as the texture layer takes it; 0 when the schema has no seed.
    float seed() const noexcept;

private:
    const Sound& sound;
    const std::vector<ParamSpec>& schema;
};
} // namespace drum
