#include "processor/PluginProcessor.h"
#include "state/LockRanges.h"
#include "state/StateKeys.h"
#include "state/StateText.h"
#include "platform/RelaxedOrder.h"

// Reads the live state's pattern model, lock lanes and cycle words back into the engine, accepting
// every older form of the state: absent lists give defaults, short ones are padded, long ones cut,
// and every value is held to the range its reader in the engine accepts. Each value is one atomic
// store, so the audio thread, which keeps running, never sees a torn value.

namespace
{
constexpr int kSteps = KelvoProcessor::kNumSteps;

using stateKeys::track;

float velocityItem (const juce::String& item) { return (float) juce::jlimit (1, 127, stateText::readIntItem (item)); }

// The lock-lane rule: no lock anywhere, then the first items of the list as locks.
void readLane (const juce::var& value, std::atomic<float>* lane, juce::Range<float> range)
{
    const auto items = stateText::splitList (value);
    for (int s = 0; s < kSteps; ++s)
        lane[s].store (s < items.size() ? LockRanges::limit (range, stateText::readLockItem (items[s])) : NAN, relaxed);
}

struct TrackReader
{
    KelvoProcessor& p;
    const juce::ValueTree& state;
    const LockRanges& ranges;
    int t;

    juce::var get (const char* base) const { return state.getProperty (track (base, t)); }
    bool has (const char* base) const { return state.hasProperty (track (base, t)); }
    juce::StringArray list (const char* base) const { return stateText::splitList (get (base)); }

    void stepMaskAndVelocities()
    {
        auto& vel = p.pattern.velocities[t];
        const auto pattern = list ("pattern");
        const int n = juce::jmin (pattern.size(), kSteps);
        juce::uint32 mask = PatternModel::kDefaultPattern[t];

        const bool hasPattern = has ("pattern");
        if (has ("active"))
        {
            // Steps beyond a short velocity list keep the velocities they had.
            mask = (juce::uint32) (stateText::readInt64 (get ("active")).value_or (0) & 0xffffffff);
            for (int s = 0; s < (hasPattern ? n : kSteps); ++s)
                vel[s][0].store (hasPattern ? velocityItem (pattern[s]) : EngineSizes::kFullVelocity, relaxed);
        }
        else if (hasPattern)
        {
            // The older form: one velocity per step, 0 for an off step.
            mask = 0;
            for (int s = 0; s < n; ++s)
            {
                const int v = stateText::readIntItem (pattern[s]);
                if (v > 0)
                    mask |= 1u << s;
                vel[s][0].store (v > 0 ? velocityItem (pattern[s]) : EngineSizes::kFullVelocity, relaxed);
            }
        }
        else
        {
            for (int s = 0; s < kSteps; ++s)
                vel[s][0].store (EngineSizes::kFullVelocity, relaxed);
        }
        p.pattern.activeMask[t].store (mask, relaxed);
    }

    void gatesRatchetsAndSubHits()
    {
        const auto gates = list ("gateLen");
        for (int s = 0; s < kSteps; ++s)
        {
            const int gate = s < gates.size() ? juce::jlimit (1, kSteps, stateText::readIntItem (gates[s])) : 1;
            p.pattern.gateLengths[t][s].store (gate, relaxed);
        }

        const auto ratchets = list ("ratchet");
        const auto subHits = list ("velSub");
        auto& vel = p.pattern.velocities[t];
        for (int s = 0; s < kSteps; ++s)
        {
            const int hits = s < ratchets.size()
                                 ? juce::jlimit (1, KelvoProcessor::kMaxRatchets, stateText::readIntItem (ratchets[s]))
                                 : 1;
            p.pattern.ratchets[t][s].store (hits, relaxed);
            const float first = vel[s][0].load (relaxed);
            for (int h = 1; h < KelvoProcessor::kMaxRatchets; ++h)
            {
                const int k = 2 * s + h - 1;
                vel[s][h].store (k < subHits.size() ? velocityItem (subHits[k]) : first, relaxed);
            }
        }
    }

    void pansAndLength()
    {
        const auto pans = list ("pan");
        for (int s = 0; s < kSteps; ++s)
        {
            const float v = s < pans.size() ? stateText::toFloat (stateText::readNumberItem (pans[s])) : 0.0f;
            p.pattern.pans[t][s].store (std::isfinite (v) ? juce::jlimit (-1.0f, 1.0f, v) : 0.0f, relaxed);
        }
        const int length = juce::jlimit (1, kSteps, stateText::readInt (get ("patLen")).value_or (kSteps));
        p.pattern.patternLengths[t].store (length, relaxed);
    }

    // An older state kept one bipolar lane: above 0 an attack, below 0 a shortened decay.
    void convertAttackDecayLane()
    {
        if (has ("plAtk") || ! has ("plAD"))
            return;
        const auto items = list ("plAD");
        auto& attack = p.pattern.plAtk[t];
        auto& decay = p.pattern.plDec[t];
        for (int s = 0; s < juce::jmin (items.size(), kSteps); ++s)
        {
            const float v = stateText::readLockItem (items[s]);
            if (std::isnan (v))
                continue;
            attack[s].store (LockRanges::limit (ranges.track[stateKeys::kAttackLane], juce::jmax (v, 0.0f)), relaxed);
            decay[s].store (LockRanges::limit (ranges.track[stateKeys::kDecayLane], 1.0f - juce::jmax (-v, 0.0f)),
                            relaxed);
        }
    }

    // Before the timing marker, a slice-mode track's time locks meant something else: they are dropped.
    void dropOlderSliceTimeLocks()
    {
        if (state.hasProperty ("sliceTiming") || p.paramPtrs.tracks[t].sliceMode->load (relaxed) <= 0.5f)
            return;
        for (auto& lock : p.pattern.plTime[t])
            lock.store (NAN, relaxed);
    }

    void lockLanes()
    {
        for (const int lane : stateKeys::kLaneOrder)
        {
            readLane (get (PatternModel::kTrackLockNames[lane]), p.pattern.trackLockLane (lane)[t], ranges.track[lane]);
            if (lane == stateKeys::kDecayLane)
                convertAttackDecayLane();
            else if (lane == stateKeys::kTimeLane)
                dropOlderSliceTimeLocks();
        }
        for (int k = 0; k < KelvoProcessor::kNumEqLocks; ++k)
            readLane (state.getProperty (stateKeys::eqLane (k, t)), p.pattern.plEq[t][k], ranges.eq[k]);
    }
};

// Sets every effect-linked parameter from the record field just loaded, so parameters and records
// agree; the parameters' listeners (among them the effect links) hear of each change. A parameter
// that already holds the value is left alone: setting it again would only hand its listeners a
// rounded copy of what the field holds.
void pushLinkedParameters (KelvoProcessor& p)
{
    for (const auto& link : p.effects.fxLinks)
    {
        float value = 0.0f;
        if (link.boolTarget != nullptr)
            value = link.boolTarget->load (relaxed) ? 1.0f : 0.0f;
        else if (link.isDivision)
            value = (float) DelayFxSettings::nearestDivision (link.floatTarget->load (relaxed));
        else
            value = link.floatTarget->load (relaxed);

        auto* param = link.param;
        const float now = p.parameters.getRawParameterValue (param->getParameterID())->load (relaxed);
        const float normalised = param->convertTo0to1 (value);
        if (value == now || param->convertFrom0to1 (normalised) == now)
            continue;
        param->setValueNotifyingHost (normalised);
    }
}
} // namespace

void KelvoProcessor::loadPatternsFromState()
{
    const juce::ScopedLock stateSection (stateLock);
    const auto& state = parameters.state;
    const auto& ranges = pattern.lockRanges;

    for (int t = 0; t < kNumTracks; ++t)
    {
        TrackReader reader { *this, state, ranges, t };
        reader.stepMaskAndVelocities();
        reader.gatesRatchetsAndSubHits();
        reader.pansAndLength();
        reader.lockLanes();
    }

    readLane (state.getProperty ("plFdbk"), pattern.plFdbk, ranges.feedback);
    chromaticMask.store (stateText::readInt (state.getProperty ("chromaticMask")).value_or (0), relaxed);
    for (int t = 0; t < kNumTracks; ++t)
    {
        // Cycle words are kept as stored; the signed and the unsigned spelling give the same bits.
        const auto words = stateText::splitList (state.getProperty (track ("cyc", t)));
        for (int s = 0; s < kSteps; ++s)
        {
            const auto word = s < words.size() ? (juce::uint32) (stateText::readInt64Item (words[s]) & 0xffffffff) : 0u;
            pattern.cycleFlags[t][s].store (word, relaxed);
        }
    }
    readLane (state.getProperty ("plShuffle"), pattern.plShuffle, ranges.shuffle);

    readFxState (state);
    pushLinkedParameters (*this);
}
