/*
 * Turns the live effect settings into text lists that KelvoProcessor::readFxState later takes
 * apart by position. writeFxState walks the tracks and sets the tree's properties, while the small
 * helpers build the lists. The place of an item and its number of decimals are therefore a
 * contract with the reader, so a change of layout has to be made on both sides. The settings are
 * only read here; the tree is what changes.
 */
#include "processor/PluginProcessor.h"
#include "state/StateKeys.h"
#include "state/StateText.h"
#include "platform/RelaxedOrder.h"

// Writes each track's effect records, envelopes and slices, and the master EQ, as number lists.

namespace
{
// Each value with four decimals, joined by single spaces.
juce::String joinFloats (std::initializer_list<float> values)
{
    // The reader compares a linked parameter with its item at four decimals and takes the
    // parameter's exact value when they agree; fewer decimals here would lose that match. A
    // parameter at 0.123456 is written as 0.1235 and comes back as 0.123456.
    juce::StringArray items;
    for (const float v : values)
        items.add (stateText::fixedItem (v, 4));
    return items.joinIntoString (" ");
}

float flag (bool on) { return on ? 1.0f : 0.0f; }

juce::String eqList (const EqSettings& eq)
{
    // Both bells are written whatever the bell count, so the second bell stays at items 6 to 8,
    // where readEq looks, and an unused bell keeps its settings.
    return joinFloats ({ eq.hp.load (relaxed), eq.lp.load (relaxed), (float) eq.bellCount.load (relaxed),
                         eq.freq[0].load (relaxed), eq.gain[0].load (relaxed), eq.q[0].load (relaxed),
                         eq.freq[1].load (relaxed), eq.gain[1].load (relaxed), eq.q[1].load (relaxed) });
}

juce::String envelopeList (const EnvelopeSettings& env)
{
    // At least two points give at least four items; with fewer the reader lays a flat envelope
    // instead.
    const int count = juce::jlimit (2, EnvelopeSettings::kMaxPoints, env.count.load (relaxed));
    juce::StringArray items;
    for (int i = 0; i < count; ++i)
    {
        items.add (stateText::fixedItem (env.x[i].load (relaxed), 4));
        items.add (stateText::fixedItem (env.y[i].load (relaxed), 4));
    }
    return items.joinIntoString (" ");
}

juce::String sliceList (const SliceSettings& slices)
{
    const int count = slices.count.load (relaxed);
    juce::StringArray items;
    items.add (
        joinFloats ({ (float) slices.mode, slices.sensitivity.load (relaxed), (float) slices.gridDivisions,
                      (float) slices.bars.load (relaxed), flag (slices.handEdited.load (relaxed)), (float) count }));
    // Starts follow the six leading items and get six decimals because they are positions from 0
    // to 1: over 441000 samples a step of 0.0001 is 44 samples, one of 0.000001 less than half a
    // sample.
    for (int i = 0; i < juce::jlimit (1, SliceSettings::kMaxSlices, count); ++i)
        items.add (stateText::fixedItem (slices.start[i].load (relaxed), 6));
    return items.joinIntoString (" ");
}

// The fade list, or nothing when no slice has a fade and fade-all is off.
juce::String fadeList (const SliceSettings& slices)
{
    bool present = slices.fadeAll.load (relaxed);
    juce::StringArray items;
    items.add (present ? "1" : "0");
    for (int i = 0; i < SliceSettings::kMaxSlices; ++i)
    {
        const float in = slices.fadeIn[i].load (relaxed);
        const float out = slices.fadeOut[i].load (relaxed);
        // Whether the list is needed is known only after the last slice, so it is built in full
        // and dropped at the end if nothing was set.
        present = present || in > 0.0f || out > 0.0f;
        items.add (stateText::fixedItem (in, 4));
        items.add (stateText::fixedItem (out, 4));
    }
    return present ? items.joinIntoString (" ") : juce::String();
}

juce::String strengthList (const SliceSettings& slices)
{
    const int count = slices.strengthCount.load (relaxed);
    juce::StringArray items;
    items.add (juce::String (count));
    // A count of -1 marks strengths being rewritten: the loop then adds nothing, and the reader
    // clamps the count to 0.
    for (int i = 0; i < juce::jmin (count, SliceSettings::kMaxSlices); ++i)
        items.add (stateText::fixedItem (slices.strength[i].load (relaxed), 3));
    return items.joinIntoString (" ");
}
} // namespace

void KelvoProcessor::writeFxState (juce::ValueTree& tree) const
{
    using stateKeys::track;

    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto& delay = effects.delayFx[t];
        const auto& reverb = effects.reverbFx[t];
        const auto& drive = effects.driveFx[t];
        const auto& slices = effects.sliceSettings[t];
        const auto& ampEnv = effects.ampEnv[t];
        const auto& pitchEnv = effects.pitchEnv[t];

        tree.setProperty (
            track ("dlyFx", t),
            joinFloats ({ flag (delay.sync.load (relaxed)), delay.beats.load (relaxed), delay.timeMs.load (relaxed),
                          delay.feedback.load (relaxed), delay.hp.load (relaxed), delay.lp.load (relaxed) }),
            nullptr);
        tree.setProperty (track ("rvbFx", t),
                          joinFloats ({ reverb.preDelayMs.load (relaxed), reverb.size.load (relaxed),
                                        reverb.hp.load (relaxed), reverb.lp.load (relaxed) }),
                          nullptr);
        // The two leading constants hold the places of a band the drive no longer has.
        tree.setProperty (track ("drvFx", t),
                          joinFloats ({ 20.0f, 20000.0f, drive.width.load (relaxed), drive.tone.load (relaxed),
                                        drive.sidechain.load (relaxed) }),
                          nullptr);
        tree.setProperty (track ("eqFx", t), eqList (effects.trackEq[t]), nullptr);
        tree.setProperty (track ("envA", t), envelopeList (ampEnv), nullptr);
        tree.setProperty (track ("envP", t), envelopeList (pitchEnv), nullptr);
        tree.setProperty (track ("envOn", t),
                          joinFloats ({ flag (ampEnv.on.load (relaxed)), flag (pitchEnv.on.load (relaxed)) }), nullptr);
        // The sensitivity goes out unscaled, which is right only together with the marker below:
        // without it the reader would divide by 0.6 and turn 0.3 into 0.5.
        tree.setProperty (track ("slices", t), sliceList (slices), nullptr);
        // Marks the present sensitivity scale.
        tree.setProperty ("sensRange", 2, nullptr);
        tree.removeProperty (track ("sliceQ", t), nullptr);

        const auto fades = fadeList (slices);
        // The tree may still carry a list from an earlier write, which would bring cleared fades
        // back on loading, so an empty result removes the property.
        if (fades.isNotEmpty())
            tree.setProperty (track ("sliceFade", t), fades, nullptr);
        else
            tree.removeProperty (track ("sliceFade", t), nullptr);

        tree.setProperty (track ("sliceGroove", t), (double) slices.groove.load (relaxed), nullptr);
        tree.setProperty (track ("sliceFlow", t), slices.flow.load (relaxed), nullptr);
        tree.setProperty (track ("sliceStr", t), strengthList (slices), nullptr);
    }

    tree.setProperty ("masterEq", eqList (effects.masterEq), nullptr);
}
