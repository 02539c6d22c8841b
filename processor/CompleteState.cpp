#include "processor/PluginProcessor.h"
#include "state/HostStateBlock.h"
#include "state/StateKeys.h"
#include "state/StateText.h"
#include "platform/RelaxedOrder.h"

// The complete state: a copy of the parameter tree's state with the pattern model, the lock lanes,
// the effect, envelope and slice settings and the slot references added as root attributes. Host
// saves (wrapped in the host's state block), preset files and undo snapshots all take it from here.

namespace
{
constexpr int kSteps = KelvoProcessor::kNumSteps;

// One item per step, joined by single spaces.
template <typename ItemAt>
juce::String stepList (ItemAt&& itemAt)
{
    juce::StringArray items;
    items.ensureStorageAllocated (kSteps);
    for (int s = 0; s < kSteps; ++s)
        items.add (itemAt (s));
    return items.joinIntoString (" ");
}

juce::String laneList (const std::atomic<float>* lane)
{
    return stepList ([lane] (int s) { return stateText::lockItem (lane[s].load (relaxed)); });
}
} // namespace

juce::ValueTree KelvoProcessor::getCompleteState()
{
    using stateKeys::track;
    using stateText::wholeItem;

    // Held throughout, so a state being applied on another thread is seen either whole or not at all.
    const juce::ScopedLock stateSection (stateLock);
    auto tree = parameters.copyState();

    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto& vel = pattern.velocities[t];
        const auto& ratchets = pattern.ratchets[t];
        const auto& gates = pattern.gateLengths[t];
        const auto& pans = pattern.pans[t];
        tree.setProperty (track ("active", t), (juce::int64) pattern.activeMask[t].load (relaxed), nullptr);
        tree.setProperty (track ("patLen", t), pattern.patternLengths[t].load (relaxed), nullptr);
        tree.setProperty (track ("pattern", t), stepList ([&] (int s) { return wholeItem (vel[s][0].load (relaxed)); }),
                          nullptr);
        tree.setProperty (
            track ("ratchet", t),
            stepList ([&] (int s)
                      { return juce::String (juce::jlimit (1, kMaxRatchets, ratchets[s].load (relaxed))); }),
            nullptr);
        tree.setProperty (
            track ("gateLen", t),
            stepList ([&] (int s) { return juce::String (juce::jlimit (1, kNumSteps, gates[s].load (relaxed))); }),
            nullptr);
        tree.setProperty (
            track ("velSub", t),
            stepList ([&] (int s)
                      { return wholeItem (vel[s][1].load (relaxed)) + " " + wholeItem (vel[s][2].load (relaxed)); }),
            nullptr);
        tree.setProperty (track ("pan", t),
                          stepList ([&] (int s) { return stateText::fixedItem (pans[s].load (relaxed), 4); }), nullptr);
        // Marks that the timing locks of slice-mode tracks carry their present meaning.
        tree.setProperty ("sliceTiming", 1, nullptr);

        for (const int lane : stateKeys::kLaneOrder)
        {
            const auto& locks = pattern.trackLockLane (lane)[t];
            tree.setProperty (track (PatternModel::kTrackLockNames[lane], t), laneList (locks), nullptr);
        }
        for (int k = 0; k < kNumEqLocks; ++k)
            tree.setProperty (stateKeys::eqLane (k, t), laneList (pattern.plEq[t][k]), nullptr);
    }

    tree.setProperty ("plFdbk", laneList (pattern.plFdbk), nullptr);
    for (int t = 0; t < kNumTracks; ++t)
        tree.setProperty (
            track ("cyc", t),
            stepList ([&] (int s) { return juce::String ((int) pattern.cycleFlags[t][s].load (relaxed)); }), nullptr);
    tree.setProperty ("plShuffle", laneList (pattern.plShuffle), nullptr);

    writeFxState (tree);

    {
        const juce::ScopedLock loaderSection (slots.loaderLock);
        for (int s = 0; s < kNumTracks; ++s)
            slots.slotRefs[s].writeTo (tree, s);
    }
    return tree;
}

void KelvoProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    HostStateBlock::write (getCompleteState(), destData);
}
