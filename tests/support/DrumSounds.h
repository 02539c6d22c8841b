#pragma once
#include "synthesis/DrumSound.h"
#include "synthesis/ParamSpec.h"

#include <gtest/gtest.h>

namespace kelvotest
{
// The kinds the rich model renders.
inline constexpr drum::Kind kRichKinds[] = { drum::kSnare, drum::kClap, drum::kClosedHat, drum::kOpenHat };

// A consistent Sound of a kind and version with every value at its row default.
inline drum::Sound defaultSound (int kind, int version)
{
    drum::Sound sound;
    sound.kind = kind;
    sound.version = version;
    for (const auto& row : drum::specs (kind, version))
        sound.values.push_back (drum::rowDefault (row));
    return sound;
}

inline int rowOf (const drum::Sound& sound, const char* id)
{
    const int row = drum::findRow (drum::specs (sound.kind, sound.version), id);
    if (row < 0)
        ADD_FAILURE() << "no row " << id << " in kind " << sound.kind << " version " << sound.version;
    return row;
}

inline void setValue (drum::Sound& sound, const char* id, float value)
{
    const int row = rowOf (sound, id);
    if (row >= 0)
        sound.values[static_cast<size_t> (row)] = value;
}

// Sets a value of a row the sound's version may lack; without the row the sound stays as it is.
inline void setIfPresent (drum::Sound& sound, const char* id, float value)
{
    const int row = drum::findRow (drum::specs (sound.kind, sound.version), id);
    if (row >= 0)
        sound.values[static_cast<size_t> (row)] = value;
}

inline float valueOf (const drum::Sound& sound, const char* id)
{
    const int row = rowOf (sound, id);
    return row >= 0 ? sound.values[static_cast<size_t> (row)] : 0.0f;
}
} // namespace kelvotest
