/*
 * Gives the state tests a processor filled with unusual values, ways to turn its state into text
 * or a block, and a check that the engine's records hold usable values. configureEverything fills
 * it partly through the processor's own calls and partly by storing straight into the atomics of
 * pattern and effects; expectEngineRecordsSound later reads those same atomics. The checks use
 * test expectations inside helpers, so a failure is recorded in the running test and the helper
 * carries on.
 */
#include "state/StateFixture.h"
#include "platform/RelaxedOrder.h"
#include <cmath>

namespace kelvotest
{
namespace
{
// Fails for NaN as well as for both infinities.
void expectFinite (float v, const juce::String& what) { EXPECT_TRUE (std::isfinite (v)) << what << " = " << v; }

// Looser than expectFinite: NaN passes, as it stands for an absent lock, and only the infinities
// fail.
void expectLockSound (float v, const juce::String& what) { EXPECT_FALSE (std::isinf (v)) << what << " = " << v; }
} // namespace

juce::String completeStateText (KelvoProcessor& p)
{
    // A tree that cannot become XML gives a null pointer, which turns into an empty text here.
    const auto xml = p.getCompleteState().createXml();
    return xml == nullptr ? juce::String() : xml->toString (juce::XmlElement::TextFormat().singleLine());
}

juce::String firstDifference (const juce::String& a, const juce::String& b)
{
    if (a == b)
        return {};
    // Stops at the first unequal character or at the end of the shorter text: "abc" and "abcd"
    // differ at 3.
    int i = 0;
    while (i < a.length() && i < b.length() && a[i] == b[i])
        ++i;
    // Clamped so that an early difference does not give a negative start. A difference at 100
    // shows characters 40 to 159, one at 10 shows 0 to 69.
    const int from = juce::jmax (0, i - 60);
    return "at " + juce::String (i) + ":\n  " + a.substring (from, i + 60) + "\n  " + b.substring (from, i + 60);
}

juce::MemoryBlock saveBlock (KelvoProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void setParameter (KelvoProcessor& p, const juce::String& id, float value)
{
    auto* param = p.parameters.getParameter (id);
    // Leaves only this function, so an unknown id is reported and the caller goes on with its next
    // parameter.
    ASSERT_NE (param, nullptr) << id;
    // The host interface works in 0 to 1, so the value is first converted through the parameter's
    // own range.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void configureEverything (KelvoProcessor& p)
{
    const std::pair<const char*, float> params[] = {
        { "masterVolume", -3.0f }, { "instrumentType", 3.0f }, { "level3", -20.0f }, { "pitch2", 3.5f },
        { "shuffle", 0.3f },       { "sliceMode2", 1.0f },     { "gate0", 1.0f },    { "stretch0", 2.0f },
        { "compOn", 1.0f },        { "comp", 0.4f },           { "dlySync5", 0.0f }, { "dlyDiv5", 2.0f },
        { "dlyTime1", 250.0f },    { "dlyFdbk1", 0.7f },       { "rvbSize6", 0.3f }, { "rvbPre6", 40.0f },
        { "drvTone7", -0.25f },    { "trkWidth4", 1.25f },     { "sc1", 0.5f },      { "eq1Gain0", 4.5f },
        { "eqLp0", 8000.0f },      { "masterEq1Q", 2.0f },     { "trkPan2", -0.5f }, { "slStretch1", 0.25f },
    };
    for (const auto& [id, value] : params)
        setParameter (p, id, value);

    // The fixed seed gives the same pattern on every run, so failures can be repeated and two
    // processors filled this way match.
    juce::Random random (8);
    for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
    {
        // Only every third step is written; those between keep what they had, so the state mixes
        // both kinds.
        for (int s = 0; s < KelvoProcessor::kNumSteps; s += 3)
        {
            // Read, change, write back: fields not named below keep their current values.
            auto d = p.pattern.getStepData (t, s);
            // Since s grows by three, on and off alternate: track 0 has step 0 on, 3 off, 6 on.
            // Locks therefore also sit on steps that are off.
            d.on = (s + t) % 2 == 0;
            // nextInt excludes its bound, so adding 1 gives 1 to 127. The same form keeps the
            // ratchet within 1 to 3 and the gate within 1 to 32.
            d.vel[0] = (float) (1 + random.nextInt (127));
            d.vel[1] = (float) (1 + random.nextInt (127));
            d.ratchet = 1 + random.nextInt (3);
            d.gate = 1 + random.nextInt (32);
            // Whole hundredths from -1.00 to 1.00, both ends included.
            d.pan = (float) (random.nextInt (201) - 100) / 100.0f;
            // Differs from step to step, 0x0201 at step 0 and 0x0204 at step 3, so a shifted step
            // would show.
            d.cyc = (juce::uint32) (0x0201 + s);
            d.locks[0] = (float) (random.nextInt (48) - 24);
            d.locks[10] = -12.5f;
            d.eq[3] = 3.25f;
            p.pattern.setStepData (t, s, d);
        }
        // Every track gets its own length, starting at 16, so swapped tracks would show.
        p.pattern.patternLengths[t].store (16 + t, relaxed);
    }
    p.pattern.plShuffle[4].store (0.2f, relaxed);
    p.pattern.plFdbk[9].store (0.75f, relaxed);

    // The relaxed stores here keep each value whole but promise other threads no order between
    // them.
    auto& env = p.effects.ampEnv[1];
    const float points[][2] = { { 0.0f, 1.0f }, { 0.25f, 0.5f }, { 1.0f, 0.0f } };
    for (int i = 0; i < 3; ++i)
    {
        env.x[i].store (points[i][0], relaxed);
        env.y[i].store (points[i][1], relaxed);
    }
    env.count.store (3, relaxed);
    env.on.store (true, relaxed);
    env.version.fetch_add (1, relaxed);
    // Moves one point and switches the envelope on; its count and other points stay as they were.
    p.effects.pitchEnv[2].y[1].store (-0.5f, relaxed);
    p.effects.pitchEnv[2].on.store (true, relaxed);

    auto& slices = p.effects.sliceSettings[2];
    slices.sensitivity.store (0.7f, relaxed);
    slices.bars.store (4, relaxed);
    slices.handEdited.store (true, relaxed);
    slices.count.store (4, relaxed);
    // Starts at 1, leaving the first slice's start alone; the others begin at 0.25, 0.5 and 0.75.
    for (int i = 1; i < 4; ++i)
        slices.start[i].store ((float) i * 0.25f, relaxed);
    slices.fadeIn[1].store (0.125f, relaxed);
    slices.fadeOut[3].store (0.5f, relaxed);
    slices.flow.store (false, relaxed);
    slices.groove.store (0.75f, relaxed);
    // Gives 1, 0.875, 0.75 and 0.625, which binary floats hold exactly, so rounding cannot blur a
    // comparison.
    for (int i = 0; i < 4; ++i)
        slices.strength[i].store (1.0f - (float) i * 0.125f, relaxed);
    slices.strengthCount.store (4, relaxed);

    p.toggleFill (1); // track 1 plays its fill
    p.toggleFill (4);
    // The second toggle switches the fill off again, so the state holds one fill in play and one
    // at rest.
    p.toggleFill (4); // track 4 keeps one
    p.setChromaticMask (0x21);
    p.setStateProperty ("slotName6", "Toms");
    p.setStateProperty ("editorWidth", 720);

    SampleRef recipe;
    recipe.recipe = "kvdrum 3\nkind=fm\n";
    p.setSlotSample (5, recipe, true);
}

// Values with a known range are checked against it, the others only for being finite. It goes on
// after a failure, so one call reports every bad field.
void expectEngineRecordsSound (const KelvoProcessor& p)
{
    for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
    {
        const juce::String track (t);
        const int length = p.pattern.patternLengths[t].load (relaxed);
        EXPECT_TRUE (length >= 1 && length <= 32) << "patternLengths " << track << " = " << length;
        for (int s = 0; s < KelvoProcessor::kNumSteps; ++s)
        {
            const auto at = track + "/" + juce::String (s);
            for (const auto& v : p.pattern.velocities[t][s])
            {
                const float vel = v.load (relaxed);
                // Comparisons with NaN are false, so a range check also rejects NaN and needs no
                // separate test.
                EXPECT_TRUE (vel >= 1.0f && vel <= 127.0f) << "velocity " << at << " = " << vel;
            }
            const int ratchet = p.pattern.ratchets[t][s].load (relaxed);
            EXPECT_TRUE (ratchet >= 1 && ratchet <= 3) << "ratchet " << at;
            EXPECT_GE (p.pattern.gateLengths[t][s].load (relaxed), 1) << "gate " << at;
            const float pan = p.pattern.pans[t][s].load (relaxed);
            EXPECT_TRUE (pan >= -1.0f && pan <= 1.0f) << "pan " << at << " = " << pan;
            for (int k = 0; k < KelvoProcessor::kNumTrackLocks; ++k)
                expectLockSound (p.pattern.trackLockLane (k)[t][s].load (relaxed),
                                 PatternModel::kTrackLockNames[k] + at);
            for (int k = 0; k < KelvoProcessor::kNumEqLocks; ++k)
                expectLockSound (p.pattern.plEq[t][k][s].load (relaxed), "plEq" + juce::String (k) + " " + at);
        }

        const auto& delay = p.effects.delayFx[t];
        for (const auto* v : { &delay.beats, &delay.timeMs, &delay.feedback, &delay.hp, &delay.lp })
            expectFinite (v->load (relaxed), "delayFx " + track);
        const auto& reverb = p.effects.reverbFx[t];
        for (const auto* v : { &reverb.preDelayMs, &reverb.size, &reverb.hp, &reverb.lp })
            expectFinite (v->load (relaxed), "reverbFx " + track);
        const auto& drive = p.effects.driveFx[t];
        for (const auto* v : { &drive.tone, &drive.width, &drive.sidechain })
            expectFinite (v->load (relaxed), "driveFx " + track);

        for (const auto* env : { &p.effects.ampEnv[t], &p.effects.pitchEnv[t] })
        {
            const int count = env->count.load (relaxed);
            EXPECT_TRUE (count >= 2 && count <= 32) << "envelope count " << track << " = " << count;
            // Runs over the whole array, not just the first count points: an unused entry must be
            // finite too, since a higher count would bring it into use. The slices below are
            // treated the same way.
            for (int i = 0; i < EnvelopeSettings::kMaxPoints; ++i)
            {
                expectFinite (env->x[i].load (relaxed), "envelope x " + track);
                expectFinite (env->y[i].load (relaxed), "envelope y " + track);
            }
        }

        const auto& slices = p.effects.sliceSettings[t];
        const int count = slices.count.load (relaxed);
        EXPECT_TRUE (count >= 1 && count <= 64) << "slice count " << track << " = " << count;
        for (const auto* v : { &slices.sensitivity, &slices.groove })
            expectFinite (v->load (relaxed), "slice setting " + track);
        for (int i = 0; i < SliceSettings::kMaxSlices; ++i)
            for (const auto* v : { &slices.start[i], &slices.fadeIn[i], &slices.fadeOut[i], &slices.strength[i] })
                expectFinite (v->load (relaxed), "slice " + track + "/" + juce::String (i));
    }

    for (int s = 0; s < KelvoProcessor::kNumSteps; ++s)
    {
        expectLockSound (p.pattern.plShuffle[s].load (relaxed), "plShuffle");
        expectLockSound (p.pattern.plFdbk[s].load (relaxed), "plFdbk");
    }

    // Pointers let the master and the track equalizers share one loop; they point into p and are
    // used only while it lives.
    std::vector<const EqSettings*> eqs { &p.effects.masterEq };
    for (const auto& eq : p.effects.trackEq)
        eqs.push_back (&eq);
    for (const auto* eq : eqs)
    {
        for (const auto* v :
             { &eq->hp, &eq->lp, &eq->freq[0], &eq->freq[1], &eq->gain[0], &eq->gain[1], &eq->q[0], &eq->q[1] })
            expectFinite (v->load (relaxed), "EQ field");
        // The upper limit matches the two entries of freq, gain and q read above.
        const int bells = eq->bellCount.load (relaxed);
        EXPECT_TRUE (bells >= 0 && bells <= 2) << "bell count " << bells;
    }

    // Only ranged parameters have an id to look up, so others are skipped. Each one must be
    // registered in p.parameters, or the lookup gives a null pointer.
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            expectFinite (p.parameters.getRawParameterValue (ranged->getParameterID())->load (relaxed),
                          ranged->getParameterID());
}
} // namespace kelvotest
