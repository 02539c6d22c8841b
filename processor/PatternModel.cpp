#include "processor/PluginProcessor.h"
#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr float kFullVelocity = 127.0f;

// The per-track lock lanes in step-data order (the order of the pattern text and StepData::locks).
using LaneMember = KelvoProcessor::LockLane KelvoProcessor::*;
const LaneMember kLaneMembers[KelvoProcessor::kNumTrackLocks] = {
    &KelvoProcessor::plPitch, &KelvoProcessor::plLP,    &KelvoProcessor::plHP,    &KelvoProcessor::plAtk,
    &KelvoProcessor::plDec,   &KelvoProcessor::plRev,   &KelvoProcessor::plTime,  &KelvoProcessor::plTrimS,
    &KelvoProcessor::plTrimE, &KelvoProcessor::plDly,   &KelvoProcessor::plLvl,   &KelvoProcessor::plRvb,
    &KelvoProcessor::plSlice, &KelvoProcessor::plBrt,   &KelvoProcessor::plTape,  &KelvoProcessor::plRep,
    &KelvoProcessor::plSlStr
};
} // namespace

const juce::uint32 KelvoProcessor::kDefaultPattern[kNumTracks] = { 0x11111111u, 0x44444444u, 0u, 0x10101010u, 0u, 0u, 0u, 0u };

const char* const KelvoProcessor::kTrackLockNames[kNumTrackLocks] = {
    "plPitch", "plLP",  "plHP",    "plAtk", "plDec",  "plRev", "plTime", "plTrimS", "plTrimE",
    "plDly",   "plLvl", "plRvb",   "plSlice", "plBrt", "plTape", "plRep", "plSlStr"
};

KelvoProcessor::StepData::StepData()
{
    std::fill (std::begin (locks), std::end (locks), NAN);
    std::fill (std::begin (eq), std::end (eq), NAN);
}

KelvoProcessor::LockLane& KelvoProcessor::trackLockLane (int stepDataIndex) { return this->*kLaneMembers[stepDataIndex]; }

const KelvoProcessor::LockLane& KelvoProcessor::trackLockLane (int stepDataIndex) const
{
    return this->*kLaneMembers[stepDataIndex];
}

void KelvoProcessor::applyDefaultPattern()
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        activeMask[t].store (kDefaultPattern[t], relaxed);
        patternLengths[t].store (kNumSteps, relaxed);
        resetTrackSteps (t);
    }
    for (int s = 0; s < kNumSteps; ++s)
    {
        plShuffle[s].store (NAN, relaxed);
        plFdbk[s].store (NAN, relaxed);
    }
}

int KelvoProcessor::getInstrumentType() const
{
    const float raw = parameters.getRawParameterValue ("instrumentType")->load (relaxed);
    return juce::jlimit (0, kNumTracks - 1, (int) std::lround (raw));
}

void KelvoProcessor::setStep (int step, bool on)
{
    if (step < 1 || step > kNumSteps)
        return;
    const juce::uint32 bit = 1u << (step - 1);
    auto& mask = activeMask[getInstrumentType()];
    if (on)
        mask.fetch_or (bit, relaxed);
    else
        mask.fetch_and (~bit, relaxed);
}

juce::uint32 KelvoProcessor::getActiveMask() const { return activeMask[getInstrumentType()].load (relaxed); }

void KelvoProcessor::getAllVelocities (float* out) const
{
    const int t = getInstrumentType();
    for (int s = 0; s < kNumSteps; ++s)
        for (int h = 0; h < kMaxRatchets; ++h)
            out[kMaxRatchets * s + h] = velocities[t][s][h].load (relaxed);
}

void KelvoProcessor::getRatchets (int* out) const
{
    const int t = getInstrumentType();
    for (int s = 0; s < kNumSteps; ++s)
        out[s] = juce::jlimit (1, kMaxRatchets, ratchets[t][s].load (relaxed));
}

void KelvoProcessor::getGateLengths (int* out) const
{
    const int t = getInstrumentType();
    for (int s = 0; s < kNumSteps; ++s)
        out[s] = juce::jlimit (1, kNumSteps, gateLengths[t][s].load (relaxed));
}

void KelvoProcessor::getPans (float* out) const
{
    const int t = getInstrumentType();
    for (int s = 0; s < kNumSteps; ++s)
        out[s] = pans[t][s].load (relaxed);
}

void KelvoProcessor::resetCurrentPattern()
{
    const int t = getInstrumentType();
    activeMask[t].store (0, relaxed);
    patternLengths[t].store (kNumSteps, relaxed);
    resetTrackSteps (t);
}

// Every step of a track back to full velocity, one hit, a one-step gate, centred, no cycle
// condition and no locks.
void KelvoProcessor::resetTrackSteps (int t)
{
    for (int s = 0; s < kNumSteps; ++s)
    {
        for (auto& v : velocities[t][s])
            v.store (kFullVelocity, relaxed);
        ratchets[t][s].store (1, relaxed);
        gateLengths[t][s].store (1, relaxed);
        pans[t][s].store (0.0f, relaxed);
        cycleFlags[t][s].store (0, relaxed);
        for (int k = 0; k < kNumTrackLocks; ++k)
            trackLockLane (k)[t][s].store (NAN, relaxed);
        for (auto& lane : plEq[t])
            lane[s].store (NAN, relaxed);
    }
}

KelvoProcessor::StepData KelvoProcessor::getStepData (int track, int step) const
{
    StepData d;
    d.on = (activeMask[track].load (relaxed) >> step) & 1u;
    for (int h = 0; h < kMaxRatchets; ++h)
        d.vel[h] = velocities[track][step][h].load (relaxed);
    d.ratchet = ratchets[track][step].load (relaxed);
    d.gate = gateLengths[track][step].load (relaxed);
    d.pan = pans[track][step].load (relaxed);
    for (int k = 0; k < kNumTrackLocks; ++k)
        d.locks[k] = trackLockLane (k)[track][step].load (relaxed);
    for (int k = 0; k < kNumEqLocks; ++k)
        d.eq[k] = plEq[track][k][step].load (relaxed);
    d.shuffle = plShuffle[step].load (relaxed);
    d.fdbk = plFdbk[step].load (relaxed);
    d.cyc = cycleFlags[track][step].load (relaxed);
    return d;
}

void KelvoProcessor::setStepData (int track, int step, const StepData& d)
{
    const juce::uint32 bit = 1u << step;
    if (d.on)
        activeMask[track].fetch_or (bit, relaxed);
    else
        activeMask[track].fetch_and (~bit, relaxed);
    for (int h = 0; h < kMaxRatchets; ++h)
        velocities[track][step][h].store (d.vel[h], relaxed);
    ratchets[track][step].store (d.ratchet, relaxed);
    gateLengths[track][step].store (d.gate, relaxed);
    pans[track][step].store (d.pan, relaxed);
    for (int k = 0; k < kNumTrackLocks; ++k)
        trackLockLane (k)[track][step].store (d.locks[k], relaxed);
    for (int k = 0; k < kNumEqLocks; ++k)
        plEq[track][k][step].store (d.eq[k], relaxed);
    plShuffle[step].store (d.shuffle, relaxed);
    plFdbk[step].store (d.fdbk, relaxed);
    cycleFlags[track][step].store (d.cyc, relaxed);
}

void KelvoProcessor::removeEqBellLocks (int track, int band)
{
    // Lanes 2 and 3 hold bell 1's frequency and gain locks, lanes 4 and 5 bell 2's.
    if (band < 0 || band > 1)
        return;
    auto& lanes = plEq[track];
    for (int s = 0; s < kNumSteps; ++s)
    {
        if (band == 0)
        {
            lanes[2][s].store (lanes[4][s].load (relaxed), relaxed);
            lanes[3][s].store (lanes[5][s].load (relaxed), relaxed);
        }
        lanes[4][s].store (NAN, relaxed);
        lanes[5][s].store (NAN, relaxed);
    }
}

juce::String KelvoProcessor::defaultSlotName (int slot)
{
    static const char* const kNames[] = { "Kick", "Closed HH", "Open HH", "Snare", "Clap", "FM", "User", "User" };
    return (unsigned) slot < (unsigned) std::size (kNames) ? kNames[slot] : "";
}

juce::String KelvoProcessor::getSlotName (int slot) const
{
    if (slot < 0)
        return {};
    if (slot > 5)
    {
        const auto stored = getStateProperty ("slotName" + juce::String (slot)).toString();
        if (stored.isNotEmpty())
            return stored;
    }
    return defaultSlotName (slot);
}

void KelvoProcessor::setChromaticMask (int mask)
{
    // Under the state lock, so a state applied meanwhile cannot leave the member and the property apart.
    const juce::ScopedLock stateSection (stateLock);
    parameters.state.setProperty ("chromaticMask", mask, nullptr);
    chromaticMask.store (mask, relaxed);
}

KelvoProcessor::StepPass KelvoProcessor::cyclePass (juce::uint32 cycleWord, juce::int64 pass)
{
    if (((cycleWord >> 9) & 7u) == 0)
        return StepPass::plays;  // a count of 0 or 1: every pass
    const int count = std::min ((int) ((cycleWord >> 8) & 15u), 8);
    if ((cycleWord >> (int) (((pass % count) + count) % count)) & 1u)
        return StepPass::plays;
    return (cycleWord >> 12) & 1u ? StepPass::locksOff : StepPass::skipped;
}
