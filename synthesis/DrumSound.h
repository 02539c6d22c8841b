#pragma once
#include <juce_core/juce_core.h>
#include <vector>

namespace drum
{
// Drum kinds are plain ints everywhere: 0 kick, 1 snare, 2 clap, 3 closedhat, 4 openhat, 5 fm, -1 none.
using Kind = int;

constexpr Kind kKick = 0;
constexpr Kind kSnare = 1;
constexpr Kind kClap = 2;
constexpr Kind kClosedHat = 3;
constexpr Kind kOpenHat = 4;
constexpr Kind kFm = 5;
constexpr Kind kNoKind = -1;
constexpr int kKindCount = 6;

// One drum recipe in memory: its kind, schema version, one value per schema row in schema order, and
// its name. A Sound whose value count differs from its schema's row count is inconsistent: renderers
// treat it as nothing to render.
struct Sound
{
    Kind kind = kNoKind;
    int version = 3;
    std::vector<float> values;
    juce::String name;
};

// The recipe key of a kind ("kick" .. "fm"); the empty string outside 0 to 5.
const char* kindKey (Kind kind) noexcept;

// The display and folder name of a kind ("Kick" .. "FM"); the empty string outside 0 to 5.
const char* kindName (Kind kind) noexcept;

// The newest schema version of a kind: 3 for the drums, 1 for fm, 0 outside 0 to 5.
int highestVersion (Kind kind) noexcept;

// A version limited to 1 to the kind's newest one.
int limitVersion (Kind kind, int version) noexcept;
} // namespace drum
