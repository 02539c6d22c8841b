#pragma once
#include <vector>

namespace drum
{
// One row of a drum kind's parameter schema. The row ids are the recipe keys and the row order is the
// order of a Sound's values, so a row never moves once recipes have been stored with it.
struct ParamSpec
{
    const char* id;
    float lo;
    float hi;
    bool log;  // logarithmic range: the generator moves such values by ratio
    float def; // the default; kNoDefault when the row has none
};

constexpr float kNoDefault = -1e9f;

// True when the row carries its own default.
bool hasDefault (const ParamSpec& row) noexcept;

// The value a row takes when a recipe leaves it out: its default, else the geometric middle of a
// logarithmic range or the arithmetic middle of a linear one. Not clamped.
float rowDefault (const ParamSpec& row) noexcept;

// The schema of a kind and version. The lists are built once on first use and live for the whole
// program; equal arguments always return the same list.
const std::vector<ParamSpec>& specs (int kind, int version);

// The lists behind specs(): the seven texture rows, the fm list, the rich list of snare, clap and hats
// from version 2 on, and the version-1 list of kinds 1 to 4 (empty for any other kind).
const std::vector<ParamSpec>& textureSpecs();
const std::vector<ParamSpec>& fmSpecs();
const std::vector<ParamSpec>& richSpecs();
const std::vector<ParamSpec>& noisySpecs (int kind);

// The index of the first row with exactly this id, or -1.
int findRow (const std::vector<ParamSpec>& schema, const char* id) noexcept;
} // namespace drum
