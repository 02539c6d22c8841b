/*
 * Checks how parameters and the effect records in processor->effects stay in step. Most tests go
 * from parameter to record: a change is looked up by its ID, converted, stored in the linked field
 * and counted in fxChangeCount, and an EQ change also raises that EQ's version. One test goes the
 * other way, pushing an edited EQ record back to its parameters. The last test needs no processor
 * and checks the choice of the nearest delay division.
 */
#include <gtest/gtest.h>
#include "support/ProcessorFixture.h"

using EffectLinks = kelvotest::ProcessorTest;

TEST_F (EffectLinks, FreshRecordsEqualTheirParameterDefaults)
{
    for (int t = 0; t < 8; ++t)
    {
        const auto& d = processor->effects.delayFx[t];
        EXPECT_TRUE (d.sync.load());
        EXPECT_FLOAT_EQ (d.beats.load(), 0.75f);
        // The same length as the 0.75 beats above at 120 beats per minute: 0.75 x 500 ms = 375 ms.
        EXPECT_FLOAT_EQ (d.timeMs.load(), 375.0f);
        EXPECT_FLOAT_EQ (d.feedback.load(), 0.52f);
        EXPECT_FLOAT_EQ (d.hp.load(), 100.0f);
        EXPECT_FLOAT_EQ (d.lp.load(), 6000.0f);
        EXPECT_FLOAT_EQ (processor->effects.reverbFx[t].size.load(), 0.58f);
        EXPECT_FLOAT_EQ (processor->effects.reverbFx[t].hp.load(), 150.0f);
        EXPECT_FLOAT_EQ (processor->effects.reverbFx[t].lp.load(), 8000.0f);
        EXPECT_FLOAT_EQ (processor->effects.driveFx[t].width.load(), 1.0f);
    }
    for (const auto* eq : { &processor->effects.trackEq[3], &processor->effects.masterEq })
    {
        EXPECT_FLOAT_EQ (eq->hp.load(), 20.0f);
        EXPECT_FLOAT_EQ (eq->lp.load(), 20000.0f);
        EXPECT_EQ (eq->bellCount.load(), 0);
        EXPECT_FLOAT_EQ (eq->freq[1].load(), 1000.0f);
        EXPECT_FLOAT_EQ (eq->q[0].load(), 1.0f);
        // Still zero, so nothing has announced a change to these records yet.
        EXPECT_EQ (eq->version.load(), 0);
    }
}

TEST_F (EffectLinks, LinkOrderAndLookups)
{
    // Track t's item k has index 13t + k; EQ e's part j has index 104 + 8e + j.
    EXPECT_EQ (processor->effects.fxLinkById.at ("dlySync0"), 0);
    // The last item of the last track: 13 x 7 + 12 = 103. The EQ links therefore start right after
    // it at 104.
    EXPECT_EQ (processor->effects.fxLinkById.at ("sc7"), 13 * 7 + 12);
    EXPECT_EQ (processor->effects.fxLinkById.at ("eqHp0"), 104);
    EXPECT_EQ (processor->effects.fxLinkById.at ("eq2Q7"), 104 + 8 * 7 + 7);
    EXPECT_EQ (processor->effects.fxLinkById.at ("masterEq1Gain"), 104 + 64 + 3);
    // The reverse lookup is keyed by the address of the field, so the records must stay where they
    // are in memory. Item 0 of track 2 is 13 x 2 = 26.
    EXPECT_EQ (processor->effects.fxLinkByTarget.at (&processor->effects.delayFx[2].sync), 26);
    EXPECT_EQ (processor->effects.fxLinkByTarget.at (&processor->effects.reverbFx[1].size), 13 + 7);
    const auto& master = processor->effects.eqLinks.at (&processor->effects.masterEq);
    ASSERT_EQ (master.size(), 8u);
    // The master counts as EQ 8, after the eight tracks: 104 + 8 x 8 = 168, and its eighth part is
    // 175.
    EXPECT_EQ (master.front(), 168);
    EXPECT_EQ (processor->effects.fxLinks[(size_t) master.back()].param->getParameterID(), "masterEq2Q");
}

TEST_F (EffectLinks, DivisionChangesWriteBeats)
{
    // Indices outside the table end at its first or last entry: -3 gives 2 beats like 0, and 12
    // gives 0.25 like 8. The half-way 4.5 lands on entry 4.
    const std::pair<float, float> cases[] = {
        { 2.0f, 1.0f },  { 8.0f, 0.25f },  { 0.0f, 2.0f },  { 3.0f, 2.0f / 3.0f },
        { -3.0f, 2.0f }, { 12.0f, 0.25f }, { 4.5f, 0.75f }, { 5.5f, 1.0f / 3.0f }
    };
    for (const auto& [index, beats] : cases)
    {
        // Called directly, so values outside the parameter's range reach the conversion; setParam
        // below takes the usual way in.
        processor->parameterChanged ("dlyDiv2", index);
        EXPECT_FLOAT_EQ (processor->effects.delayFx[2].beats.load(), beats) << "index " << index;
    }
    setParam ("dlyDiv6", 7.0f);
    EXPECT_FLOAT_EQ (processor->effects.delayFx[6].beats.load(), 0.375f);
}

TEST_F (EffectLinks, SyncSwitchesAboveOneHalf)
{
    // Exactly one half counts as off. The record starts with sync on, so this call really has to
    // write false.
    processor->parameterChanged ("dlySync1", 0.5f);
    EXPECT_FALSE (processor->effects.delayFx[1].sync.load());
    processor->parameterChanged ("dlySync1", 0.51f);
    EXPECT_TRUE (processor->effects.delayFx[1].sync.load());
}

TEST_F (EffectLinks, EqChangeBumpsItsVersionAndTheChangeCount)
{
    const int before = processor->effects.fxChangeCount.load();
    setParam ("eqHp3", 80.0f);
    EXPECT_NEAR (processor->effects.trackEq[3].hp.load(), 80.0f, 1.0e-3f);
    EXPECT_EQ (processor->effects.trackEq[3].version.load(), 1);
    // The neighbouring track keeps its version, so its stage has no reason to read its settings
    // again.
    EXPECT_EQ (processor->effects.trackEq[2].version.load(), 0);
    EXPECT_EQ (processor->effects.fxChangeCount.load(), before + 1);

    setParam ("rvbSize4", 0.25f);
    EXPECT_FLOAT_EQ (processor->effects.reverbFx[4].size.load(), 0.25f);
    EXPECT_EQ (processor->effects.fxChangeCount.load(), before + 2);
}

TEST_F (EffectLinks, UnlinkedParametersChangeNoRecord)
{
    // Level and drive belong to no effect record here, so changing them must leave the count
    // alone.
    const int before = processor->effects.fxChangeCount.load();
    setParam ("level0", -10.0f);
    setParam ("drive3", 0.5f);
    EXPECT_EQ (processor->effects.fxChangeCount.load(), before);
}

TEST_F (EffectLinks, PushEqToParamsSetsOnlyChangedPartsInOneGesture)
{
    // Listens to both parameters, so a gesture wrongly begun on the frequency would raise the
    // count as well.
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        int begins = 0;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { begins += starting ? 1 : 0; }
    } counter;
    auto* gain = processor->parameters.getParameter ("eq1Gain2");
    auto* freq = processor->parameters.getParameter ("eq1Freq2");
    gain->addListener (&counter);
    freq->addListener (&counter);

    auto& eq = processor->effects.trackEq[2];
    std::vector<juce::RangedAudioParameter*> gestures;
    // The record still equals its parameters, so nothing is sent and no gesture begins.
    processor->effects.pushEqToParams (eq, gestures);
    EXPECT_TRUE (gestures.empty());

    eq.gain[0].store (6.0f);
    processor->effects.pushEqToParams (eq, gestures);
    ASSERT_EQ (gestures.size(), 1u);
    EXPECT_EQ (gestures[0], gain);
    EXPECT_NEAR (paramValue ("eq1Gain2"), 6.0f, 1.0e-4f);

    // The gain is already in the list, so its open gesture is used again: the value moves, but
    // begins stays at 1.
    eq.gain[0].store (7.5f);
    processor->effects.pushEqToParams (eq, gestures);
    EXPECT_EQ (gestures.size(), 1u);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_NEAR (paramValue ("eq1Gain2"), 7.5f, 1.0e-4f);

    // pushEqToParams leaves its gestures open and the caller ends them. The listeners must go too,
    // before the local counter is destroyed.
    for (auto* p : gestures)
        p->endChangeGesture();
    gain->removeListener (&counter);
    freq->removeListener (&counter);
}

TEST (DelayDivisions, NearestDivisionByLogDistance)
{
    // Distance is a ratio. 0.7 is 1.05 times 2/3 but 0.75 is 1.071 times 0.7, so entry 3 wins; for
    // 0.72 the ratios are 1.08 and 1.042, so entry 4 does. 3.0 and 0.1 lie beyond the table and
    // take its ends.
    const std::pair<float, int> cases[] = { { 0.72f, 4 }, { 0.7f, 3 }, { 1.2f, 2 },  { 1.25f, 1 },
                                            { 3.0f, 0 },  { 0.1f, 8 }, { 0.75f, 4 }, { 2.0f / 3.0f, 3 } };
    for (const auto& [beats, index] : cases)
        EXPECT_EQ (DelayFxSettings::nearestDivision (beats), index) << beats;
}
