/*
 * Answers questions about a drum kind from one table, with empty text or 0 for an unknown kind.
 */
#include "synthesis/DrumSound.h"

namespace drum
{
namespace
{
struct KindRow
{
    const char* key;
    const char* name;
    int highestVersion;
};

// Indexed by Kind, so the rows must keep the order of kKick to kFm.
constexpr KindRow kKinds[kKindCount] = {
    { "kick", "Kick", 3 },           { "snare", "Snare", 3 },     { "clap", "Clap", 3 },
    { "closedhat", "Closed hh", 3 }, { "openhat", "Open hh", 3 }, { "fm", "FM", 1 },
};

bool isKnown (Kind kind) noexcept { return kind >= 0 && kind < kKindCount; }
} // namespace

const char* kindKey (Kind kind) noexcept { return isKnown (kind) ? kKinds[kind].key : ""; }

const char* kindName (Kind kind) noexcept { return isKnown (kind) ? kKinds[kind].name : ""; }

int highestVersion (Kind kind) noexcept { return isKnown (kind) ? kKinds[kind].highestVersion : 0; }

int limitVersion (Kind kind, int version) noexcept
{
    const int highest = highestVersion (kind);
    // For an unknown kind highest is 0, so version 3 drops to 0 here and the return lifts it to 1.
    if (version > highest)
        version = highest;
    return version < 1 ? 1 : version;
}
} // namespace drum
