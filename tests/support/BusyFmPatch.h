#pragma once
#include "support/DrumSounds.h"
#include "synthesis/FMPatch.h"

namespace kelvotest
{
// An FM sound that keeps every operator busy (high indices, feedback, a pitch drop, the click and the drive),
// of a routing and a core width (0 mono), for tests that hold two forms of the operators to the same numbers.
inline drum::FMPatch busyFmPatch (int routing, float width, float drive)
{
    auto sound = defaultSound (drum::kFm, 1);
    const std::pair<const char*, float> values[] = { { "algo", static_cast<float> (routing) },
                                                     { "coreWidth", width },
                                                     { "feedback", 0.6f },
                                                     { "drop", 24.0f },
                                                     { "op2Index", 6.0f },
                                                     { "op3Index", 4.0f },
                                                     { "op4Index", 3.0f },
                                                     { "indexSus", 0.1f },
                                                     { "c2Lvl", 0.7f },
                                                     { "click", 0.5f },
                                                     { "drive", drive },
                                                     { "decay", 600.0f },
                                                     { "seed", 3.0f } };
    for (const auto& [id, value] : values)
        setValue (sound, id, value);
    return drum::fmPatch (sound);
}
} // namespace kelvotest
