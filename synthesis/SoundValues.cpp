/*
 * Reads a sound's values by schema id through findRow, giving 0 for an id that has no row.
 */
#include "synthesis/SoundValues.h"

namespace drum
{
// Both members are references, so the sound must outlive this object and keep its kind and version
// meanwhile.
SoundValues::SoundValues (const Sound& s) noexcept : sound (s), schema (specs (s.kind, s.version)) {}

double SoundValues::operator[] (const char* id) const noexcept
{
    const int row = findRow (schema, id);
    return row < 0 ? 0.0 : at (static_cast<size_t> (row));
}

std::array<float, 7> SoundValues::texture() const noexcept
{
    std::array<float, 7> values {};
    const auto& rows = textureSpecs();
    for (size_t i = 0; i < values.size() && i < rows.size(); ++i)
        values[i] = static_cast<float> ((*this)[rows[i].id]);
    return values;
}

float SoundValues::seed() const noexcept { return static_cast<float> ((*this)["seed"]); }
} // namespace drum
