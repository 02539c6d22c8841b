#include "processor/PatternModel.h"
#include "state/LockRanges.h"
#include "state/StateText.h"
#include "platform/TextSplit.h"
#include "platform/RelaxedOrder.h"

// One track's whole pattern as one line of text: "p1 ", the pattern length, then per step ";" and
// 31 items (on, three velocities, ratchet, gate, pan, cycle word, 17 locks, 6 EQ locks). Numbers
// have five decimals, "n" is no lock. Fills keep the pattern that is not playing in this form.

namespace
{
constexpr int kCurrentItems = 31;
constexpr int kFirstLockItem = 8;
// The older form had no slice-stretch lock: 16 track locks, then the EQ locks.
constexpr int kOlderLocks = 16;

const char* const kHeader = "p1 ";

// Item k as a finite number; nothing for an absent item, "n" or a number that is not finite.
std::optional<double> valueAt (const juce::StringArray& items, int k)
{
    if (k >= items.size() || items[k] == "n")
        return std::nullopt;
    const double v = stateText::readNumberItem (items[k]);
    if (! std::isfinite (v))
        return std::nullopt;
    return v;
}

float lockAt (const juce::StringArray& items, int k, juce::Range<float> range)
{
    const auto v = valueAt (items, k);
    return v ? LockRanges::limit (range, stateText::toFloat (*v)) : NAN;
}

PatternModel::StepData readStep (const juce::StringArray& items, const LockRanges& ranges)
{
    PatternModel::StepData d;
    const int count = items.size();

    d.on = valueAt (items, 0).value_or (0.0) > 0.5;
    for (int h = 0; h < PatternModel::kMaxRatchets; ++h)
        d.vel[h] = (float) juce::jlimit (1.0, 127.0, valueAt (items, 1 + h).value_or (127.0));
    d.ratchet = juce::jlimit (1, PatternModel::kMaxRatchets,
                              stateText::truncatedInt (valueAt (items, 4).value_or (1.0)));
    // Gates reach over later steps; the sequencer stops them at the pattern's end, so no upper limit here.
    d.gate = juce::jmax (1, stateText::truncatedInt (valueAt (items, 5).value_or (1.0)));
    d.pan = (float) juce::jlimit (-1.0, 1.0, valueAt (items, 6).value_or (0.0));
    d.cyc = (juce::uint32) (stateText::truncatedInt64 (valueAt (items, 7).value_or (0.0)) & 0xffffffff);

    const bool current = count >= kCurrentItems;
    const int trackLocks = current ? PatternModel::kNumTrackLocks : kOlderLocks;
    for (int k = 0; k < trackLocks; ++k)
        d.locks[k] = lockAt (items, kFirstLockItem + k, ranges.track[k]);
    for (int k = 0; k < PatternModel::kNumEqLocks; ++k)
        d.eq[k] = lockAt (items, kFirstLockItem + trackLocks + k, ranges.eq[k]);
    return d;
}
} // namespace

juce::String PatternModel::patternToString (int track) const
{
    if (! validTrack (track))
        return {};

    juce::String text (kHeader + juce::String (patternLengths[track].load (relaxed)));
    juce::StringArray items;
    for (int s = 0; s < kNumSteps; ++s)
    {
        const auto d = getStepData (track, s);
        items.clearQuick();
        items.add (d.on ? "1" : "0");
        for (const float v : d.vel)
            items.add (stateText::lockItem (v));
        items.add (juce::String (d.ratchet));
        items.add (juce::String (d.gate));
        items.add (stateText::lockItem (d.pan));
        items.add (juce::String ((int) d.cyc));
        for (const float v : d.locks)
            items.add (stateText::lockItem (v));
        for (const float v : d.eq)
            items.add (stateText::lockItem (v));
        text << ";" << items.joinIntoString (" ");
    }
    return text;
}

void PatternModel::patternFromString (int track, const juce::String& text)
{
    const auto parts = platform::splitAtByte (text, ';');
    if (! validTrack (track) || parts.size() < kNumSteps + 1 || ! parts[0].startsWith (kHeader))
        return;

    juce::uint32 mask = 0;
    for (int s = 0; s < kNumSteps; ++s)
    {
        auto d = readStep (platform::splitAtByte (parts[s + 1], ' '), lockRanges);
        // The shared shuffle and feedback lanes are not part of a track's text.
        d.shuffle = plShuffle[s].load (relaxed);
        d.fdbk = plFdbk[s].load (relaxed);
        setStepData (track, s, d);
        if (d.on)
            mask |= 1u << s;
    }
    activeMask[track].store (mask, relaxed);

    const auto length = parts[0].fromFirstOccurrenceOf (" ", false, false);
    patternLengths[track].store (juce::jlimit (1, kNumSteps, stateText::readIntItem (length)), relaxed);
}
