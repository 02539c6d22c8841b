/*
 * Holds, resets and copies the steps of a pattern, and decides on which passes a step plays. One
 * table of member pointers lets loops reach the per-track lock lanes by index. Reading gathers a
 * step into a plain StepData record and writing spreads one back over the atomics, which is the
 * route the pattern text takes both ways. An empty lock is NaN, so finding one takes std::isnan,
 * not a comparison. Track, step and lane indices go unchecked and must be in range before the
 * call.
 */
#include "processor/PatternModel.h"
#include "platform/RelaxedOrder.h"

namespace
{

// The per-track lock lanes in step-data order (the order of the pattern text and StepData::locks).
using LaneMember = PatternModel::LockLane PatternModel::*;
// A lane's index here is also its index in kTrackLockNames and its place in the pattern text, so
// the two tables have to change together. plSlStr comes last because the older text form carries
// just the 16 lanes before it.
const LaneMember kLaneMembers[PatternModel::kNumTrackLocks] = {
    &PatternModel::plPitch, &PatternModel::plLP,  &PatternModel::plHP,   &PatternModel::plAtk,
    &PatternModel::plDec,   &PatternModel::plRev, &PatternModel::plTime, &PatternModel::plTrimS,
    &PatternModel::plTrimE, &PatternModel::plDly, &PatternModel::plLvl,  &PatternModel::plRvb,
    &PatternModel::plSlice, &PatternModel::plBrt, &PatternModel::plTape, &PatternModel::plRep,
    &PatternModel::plSlStr
};
} // namespace

const juce::uint32 PatternModel::kDefaultPattern[kNumTracks] = { 0x11111111u, 0x44444444u, 0u, 0x10101010u,
                                                                 0u,          0u,          0u, 0u };

const char* const PatternModel::kTrackLockNames[kNumTrackLocks] = { "plPitch", "plLP",   "plHP",    "plAtk",   "plDec",
                                                                    "plRev",   "plTime", "plTrimS", "plTrimE", "plDly",
                                                                    "plLvl",   "plRvb",  "plSlice", "plBrt",   "plTape",
                                                                    "plRep",   "plSlStr" };

// Zero would count as a real lock, so both arrays start as NaN. A step read from the older text
// form relies on this: its last track lock is never assigned.
PatternModel::StepData::StepData()
{
    std::fill (std::begin (locks), std::end (locks), NAN);
    std::fill (std::begin (eq), std::end (eq), NAN);
}

PatternModel::PatternModel() { applyDefaultPattern(); }

PatternModel::LockLane& PatternModel::trackLockLane (int stepDataIndex) { return this->*kLaneMembers[stepDataIndex]; }

void PatternModel::clearTrackLocks (int track, int step)
{
    // The slice lane is recognised by its address, so this loop does not depend on its index in
    // the table.
    for (int lane = 0; lane < kNumTrackLocks; ++lane)
        if (&trackLockLane (lane) != &plSlice)
            trackLockLane (lane)[track][step].store (NAN, relaxed);
    for (int band = 0; band < kNumEqLocks; ++band)
        plEq[track][band][step].store (NAN, relaxed);
}

const PatternModel::LockLane& PatternModel::trackLockLane (int stepDataIndex) const
{
    return this->*kLaneMembers[stepDataIndex];
}

void PatternModel::applyDefaultPattern()
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        activeMask[t].store (kDefaultPattern[t], relaxed);
        patternLengths[t].store (kNumSteps, relaxed);
        resetTrackSteps (t);
    }
    // These two lanes have no track index, so resetTrackSteps leaves them alone: clearing them
    // there would wipe the locks of every other track too.
    for (int s = 0; s < kNumSteps; ++s)
    {
        plShuffle[s].store (NAN, relaxed);
        plFdbk[s].store (NAN, relaxed);
    }
}

void PatternModel::resetTrackSteps (int t)
{
    for (int s = 0; s < kNumSteps; ++s)
    {
        for (auto& v : velocities[t][s])
            v.store (EngineSizes::kFullVelocity, relaxed);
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

// Each field is loaded on its own, so a step being written at the same time can come back as a mix
// of old and new values.
PatternModel::StepData PatternModel::getStepData (int track, int step) const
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

void PatternModel::setStepData (int track, int step, const StepData& d)
{
    // The unsigned 1 lets step 31 use the top bit. Changing one bit atomically keeps a
    // simultaneous change to another step of the mask from being lost.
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
    // Shuffle and feedback belong to the step on all tracks, so a record meant for one track must
    // already carry their current values, as patternFromString arranges, or it overwrites them for
    // the others.
    plShuffle[step].store (d.shuffle, relaxed);
    plFdbk[step].store (d.fdbk, relaxed);
    cycleFlags[track][step].store (d.cyc, relaxed);
}

void PatternModel::removeEqBellLocks (int track, int band)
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

// Bits 0 to 7 say which passes play, bits 8 to 11 hold the count, and bit 12 picks locksOff over
// skipped. With 0x305 the count is 3 and the bits are 101: passes 0 and 2 play, pass 1 is skipped,
// and 0x1305 makes pass 1 locksOff. A pass of -1 wraps to 2 and plays.
PatternModel::StepPass PatternModel::cyclePass (juce::uint32 cycleWord, juce::int64 pass)
{
    if (((cycleWord >> 9) & 7u) == 0)
        return StepPass::plays; // a count of 0 or 1: every pass
    // The count field can hold up to 15, but there are only eight pass bits; without the cap, pass
    // 8 would read a bit of the count itself.
    const int count = std::min ((int) ((cycleWord >> 8) & 15u), 8);
    if ((cycleWord >> (int) (((pass % count) + count) % count)) & 1u)
        return StepPass::plays;
    return (cycleWord >> 12) & 1u ? StepPass::locksOff : StepPass::skipped;
}
