#include "processor/PluginProcessor.h"
#include "state/StateText.h"
#include "platform/RelaxedOrder.h"

// Every track can hold a second pattern, its fill, which TOGGLE FILL swaps with the main pattern.
// Whichever of the two is not playing is kept as pattern text in the state tree, so both travel with
// host saves, presets and undo snapshots:
//   none    no fill property
//   kept    "fillData" holds the fill, the main pattern plays
//   playing "fillOn" is true, "fillMain" holds the main pattern
// "fillMask" is an older kept fill, its step mask only; it is read but never written.

namespace
{
constexpr juce::uint32 kAllSteps = 0xffffffff;

juce::Identifier fillId (const char* name, int t) { return juce::String (name) + juce::String (t); }

bool isPatternText (const juce::var& value) { return value.toString().startsWith ("p1 "); }

juce::uint32 lowWord (juce::int64 v) { return (juce::uint32) (v & 0xffffffff); }
} // namespace

bool KelvoProcessor::isFillOn (int track) const
{
    return validTrack (track) && stateText::readBool (getStateProperty (fillId ("fillOn", track))).value_or (false);
}

void KelvoProcessor::toggleFill (int track)
{
    if (! validTrack (track))
        return;
    const juce::ScopedLock stateSection (stateLock);
    if (isFillOn (track))
    {
        endFill (track);
        return;
    }

    setStateProperty (fillId ("fillMain", track), pattern.patternToString (track));
    setStateProperty (fillId ("fillOn", track), true);

    const auto kept = getStateProperty (fillId ("fillData", track));
    if (isPatternText (kept))
    {
        pattern.patternFromString (track, kept.toString());
        return;
    }
    // No kept fill, or one in the older form: only the step mask changes. A first fill starts with
    // every step on, which the editor at once replaces by a rolled variation.
    const auto olderMask = stateText::readInt64 (getStateProperty (fillId ("fillMask", track)));
    pattern.activeMask[track].store (olderMask ? lowWord (*olderMask) : kAllSteps, relaxed);
}

void KelvoProcessor::endFill (int track)
{
    if (! validTrack (track))
        return;
    const juce::ScopedLock stateSection (stateLock);
    if (! isFillOn (track))
        return;

    const auto main = getStateProperty (fillId ("fillMain", track));
    setStateProperty (fillId ("fillData", track), pattern.patternToString (track));
    removeStateProperty (fillId ("fillMask", track));
    removeStateProperty (fillId ("fillMain", track));
    removeStateProperty (fillId ("fillOn", track));

    if (isPatternText (main))
        pattern.patternFromString (track, main.toString());
    else // an older state kept the main pattern as a bare step mask
        pattern.activeMask[track].store (lowWord (stateText::readInt64 (main).value_or (0)), relaxed);
}

void KelvoProcessor::forgetFill (int track)
{
    if (! validTrack (track))
        return;
    const juce::ScopedLock stateSection (stateLock);
    for (const char* name : { "fillOn", "fillMain", "fillMask", "fillData" })
        removeStateProperty (fillId (name, track));
}
