/*
 * The grid's calls look up the track index afresh from the parameter and then work on that track's
 * row of atomics in the pattern, so the caller passes no track. Ratchet and gate counts are
 * clamped as they are copied out, while velocities and pans go out as stored. Accesses are
 * relaxed: each value is whole, but a copy taken during an edit can mix old and new steps.
 */
#include "processor/PluginProcessor.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The selected track's pattern as the step grid reads and edits it, the track names and the chromatic
// mask. The selected track is the parameter "instrumentType"; steps are 1-based in setStep only.

int KelvoProcessor::getInstrumentType() const
{
    const float raw = paramPtrs.instrumentType->load (relaxed);
    // Rounding comes before the clamp, so a raw 2.9999 selects track 3 where a plain cast would
    // give 2.
    return juce::jlimit (0, kNumTracks - 1, (int) std::lround (raw));
}

void KelvoProcessor::setStep (int step, bool on)
{
    if (step < 1 || step > kNumSteps)
        return;
    // Step 1 is bit 0 and step 5 is bit 4 (value 16). The range check above keeps the shift from
    // going negative.
    const juce::uint32 bit = 1u << (step - 1);
    auto& mask = pattern.activeMask[getInstrumentType()];
    if (on)
        mask.fetch_or (bit, relaxed);
    else
        mask.fetch_and (~bit, relaxed);
}

juce::uint32 KelvoProcessor::getActiveMask() const { return pattern.activeMask[getInstrumentType()].load (relaxed); }

void KelvoProcessor::getAllVelocities (float* out) const
{
    // Read once, so a selection change during the loops cannot mix two tracks in one copy. The
    // caller's array holds kNumSteps * kMaxRatchets floats, the hits of one step side by side.
    const int t = getInstrumentType();
    for (int s = 0; s < kNumSteps; ++s)
        for (int h = 0; h < kMaxRatchets; ++h)
            out[kMaxRatchets * s + h] = pattern.velocities[t][s][h].load (relaxed);
}

void KelvoProcessor::getRatchets (int* out) const
{
    const int t = getInstrumentType();
    for (int s = 0; s < kNumSteps; ++s)
        out[s] = juce::jlimit (1, kMaxRatchets, pattern.ratchets[t][s].load (relaxed));
}

void KelvoProcessor::getGateLengths (int* out) const
{
    const int t = getInstrumentType();
    for (int s = 0; s < kNumSteps; ++s)
        out[s] = juce::jlimit (1, kNumSteps, pattern.gateLengths[t][s].load (relaxed));
}

void KelvoProcessor::getPans (float* out) const
{
    const int t = getInstrumentType();
    for (int s = 0; s < kNumSteps; ++s)
        out[s] = pattern.pans[t][s].load (relaxed);
}

void KelvoProcessor::resetCurrentPattern()
{
    const int t = getInstrumentType();
    pattern.activeMask[t].store (0, relaxed);
    pattern.patternLengths[t].store (kNumSteps, relaxed);
    pattern.resetTrackSteps (t);
}

juce::String KelvoProcessor::defaultSlotName (int slot)
{
    static const char* const kNames[] = { "Kick", "Closed HH", "Open HH", "Snare", "Clap", "FM", "User", "User" };
    // The unsigned cast turns -1 into a huge number, so one comparison rejects both ends of the
    // range.
    return (unsigned) slot < (unsigned) std::size (kNames) ? kNames[slot] : "";
}

juce::String KelvoProcessor::getSlotName (int slot) const
{
    if (slot < 0)
        return {};
    // Only slots from 6 up look for a stored name; an empty one falls through to the table.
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
