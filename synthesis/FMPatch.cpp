/*
 * Turns a sound's flat list of values into a record of named settings in the units the voice uses.
 * Kind and length are checked first, and either mismatch returns the defaults with valid still
 * false. Each setting is then looked up by id in the schema of the sound's own version, so nothing
 * here depends on row order.
 */
#include "synthesis/FMPatch.h"

#include "synthesis/ParamSpec.h"

#include <cmath>

namespace drum
{
FMPatch fmPatch (const Sound& sound)
{
    FMPatch patch;

    if (sound.kind != kFm)
        return patch;
    const auto& schema = specs (sound.kind, sound.version);
    // Equal lengths make a row found in the schema a valid index into the values too; the lookup
    // below relies on this.
    if (sound.values.size() != schema.size())
        return patch;

    const auto value = [&] (const char* id)
    {
        const int row = findRow (schema, id);
        // An id the schema lacks reads as 0, not as the default in FMPatch.
        return row < 0 ? 0.0 : static_cast<double> (sound.values[static_cast<size_t> (row)]);
    };

    constexpr double kMsToSeconds = 0.001;
    constexpr double kSemitonesPerOctave = 12.0;
    constexpr double kFeedbackRange = 2.5;

    patch.valid = true;
    patch.pitch = value ("pitch");
    patch.drop = value ("drop") / kSemitonesPerOctave;
    patch.sweep = value ("sweep") * kMsToSeconds;
    patch.modDrop = value ("modDrop");

    // Nearest routing, halves away from zero, then into 0 to 3 (a not-a-number set by code gives 0).
    const double algo = std::round (value ("algo"));
    // The range is tested before the cast, because converting an out-of-range double to int is
    // undefined.
    patch.algo = algo >= 3.0 ? 3 : (algo >= 0.0 ? static_cast<int> (algo) : 0);

    const char* const ratioIds[] = { "op2Ratio", "op3Ratio", "op4Ratio" };
    const char* const indexIds[] = { "op2Index", "op3Index", "op4Index" };
    const char* const decayIds[] = { "op2Dec", "op3Dec", "op4Dec" };
    // Index 0, operator 1, is skipped and keeps its defaults.
    for (int op = 1; op < 4; ++op)
    {
        patch.opRatio[op] = value (ratioIds[op - 1]);
        patch.opIndex[op] = value (indexIds[op - 1]);
        patch.opDecay[op] = value (decayIds[op - 1]) * kMsToSeconds;
    }

    patch.indexSus = value ("indexSus");
    patch.feedback = value ("feedback") * kFeedbackRange;
    patch.c2Lvl = value ("c2Lvl");
    patch.decay = value ("decay") * kMsToSeconds;
    patch.shape = value ("shape");
    patch.click = value ("click");
    patch.clickHz = value ("clickHz");
    patch.clickDecay = value ("clickDecay") * kMsToSeconds;
    patch.drive = value ("drive");
    patch.lp = value ("lp");
    patch.coreWidth = value ("coreWidth");
    patch.seed = static_cast<float> (value ("seed"));
    return patch;
}
} // namespace drum
