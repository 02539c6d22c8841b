/*
 * Checks how drum::retimed stretches a sound's times and shifts its frequencies, by comparing
 * values before and after the call. Which rows move depends on the kind and version, so the tests
 * name the expected ids, and those that walk a whole list also require every other row to stay
 * put. The last tests cover results beyond a row's range and sounds that must come back untouched.
 */
#include "synthesis/Retiming.h"

#include "support/DrumSounds.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using kelvotest::defaultSound;
using kelvotest::setValue;
using kelvotest::valueOf;

TEST (Retiming, ChangesBelowTheThresholdLeaveTheSoundAlone)
{
    struct Case
    {
        double timeScale, semitones;
        bool changes;
    };
    // Either argument alone can trigger the change. A shift of 0.0001 semitones is a factor of
    // only about 1.000006, yet that is still more than a float step, so comparing the values
    // exactly can see it.
    const Case cases[] = { { 1.00005, 0.00005, false }, { 0.99995, -0.00009, false }, { 1.0001, 0.0, true },
                           { 0.9999, 0.0, true },       { 1.0, 0.0001, true },        { 1.0, -0.0001, true } };
    const auto kick = defaultSound (drum::kKick, 3);
    for (const auto& c : cases)
    {
        const auto result = drum::retimed (kick, c.timeScale, c.semitones);
        EXPECT_EQ (result.values != kick.values, c.changes) << c.timeScale << " " << c.semitones;
    }
}

TEST (Retiming, OctaveUpDoublesKickFrequenciesAndNothingElse)
{
    const auto kick = defaultSound (drum::kKick, 3);
    const auto up = drum::retimed (kick, 1.0, 12.0);
    const auto& rows = drum::specs (0, 3);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const std::string id = rows[i].id;
        // "floorTone" is not in this set, so it must keep its value. Doubling a float is exact,
        // which allows EXPECT_EQ.
        const bool frequency = id == "start" || id == "end" || id == "tone" || id == "noiseHz";
        EXPECT_EQ (up.values[i], frequency ? kick.values[i] * 2.0f : kick.values[i]) << id;
    }
}

TEST (Retiming, FmStretchKeepsItsSweepAndClick)
{
    auto fm = defaultSound (drum::kFm, 1);
    const auto stretched = drum::retimed (fm, 2.0, 0.0);
    const auto& rows = drum::fmSpecs();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const std::string id = rows[i].id;
        // "sweep", "clickDecay" and "crackleDecay" are left out on purpose: they keep their values
        // here, while the rich list's "sweep" does stretch.
        const bool time = id == "decay" || id == "op2Dec" || id == "op3Dec" || id == "op4Dec" || id == "floorLen";
        EXPECT_EQ (stretched.values[i], time ? fm.values[i] * 2.0f : fm.values[i]) << id;
    }
}

TEST (Retiming, RichSoundsScaleEveryTimeAndFrequencyRow)
{
    const auto snare = defaultSound (drum::kSnare, 3);
    // Different factors for time and pitch, 3 and 2, expose a row that is scaled by the wrong one.
    const auto moved = drum::retimed (snare, 3.0, 12.0);

    const char* const times[] = {
        "sweep",    "m1Dec",      "m2Dec",     "m3Dec",   "m4Dec",    "m5Dec",     "m6Dec",
        "metalDec", "noiseDecay", "attackDec", "spacing", "burstDec", "roomDecay", "floorLen"
    };
    const char* const frequencies[] = { "m1Hz",    "m2Hz",    "m3Hz", "m4Hz", "m5Hz", "m6Hz", "metalPitch",
                                        "noiseHP", "noiseLP", "p1Hz", "p2Hz", "p3Hz", "p4Hz", "attackHz" };
    const auto& rows = drum::richSpecs();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const std::string id = rows[i].id;
        float factor = 1.0f;
        for (const char* t : times)
            if (id == t)
                factor = 3.0f;
        for (const char* f : frequencies)
            if (id == f)
                factor = 2.0f;
        EXPECT_FLOAT_EQ (moved.values[i], snare.values[i] * factor) << id;
    }
}

TEST (Retiming, ClassicSnareAndClapTimesAreScaled)
{
    const auto snare = drum::retimed (defaultSound (drum::kSnare, 1), 2.0, 0.0);
    const auto original = defaultSound (drum::kSnare, 1);
    // Version 1 lists have ids of their own, such as "bodyDecay", which the rich list's times do
    // not cover.
    for (const char* id : { "sweep", "bodyDecay", "noiseDecay" })
        EXPECT_FLOAT_EQ (valueOf (snare, id), 2.0f * valueOf (original, id)) << id;
    EXPECT_EQ (valueOf (snare, "tone"), valueOf (original, "tone"));

    const auto clap = drum::retimed (defaultSound (drum::kClap, 1), 0.5, 0.0);
    const auto clapBefore = defaultSound (drum::kClap, 1);
    for (const char* id : { "spacing", "burstDecay", "tailDecay" })
        EXPECT_FLOAT_EQ (valueOf (clap, id), 0.5f * valueOf (clapBefore, id)) << id;
}

TEST (Retiming, ResultsMayLeaveTheirRange)
{
    auto kick = defaultSound (drum::kKick, 3);
    setValue (kick, "decay", 2000.0f);
    // The product comes back unclamped, so a caller cannot assume that retimed values lie within
    // lo and hi.
    EXPECT_EQ (valueOf (drum::retimed (kick, 2.0, 0.0), "decay"), 4000.0f);
}

TEST (Retiming, UnknownKindsAndInconsistentSoundsComeBackUnchanged)
{
    drum::Sound none;
    none.kind = -1;
    none.version = 2;
    // 73 values match the row count that specs gives for kind -1 at version 2, so only the unknown
    // kind can be the reason for leaving them alone.
    none.values.assign (73, 100.0f);

    auto six = none;
    six.kind = 6;

    auto shortFm = defaultSound (drum::kFm, 1);
    // Leaves 33 values for 34 rows, a mismatch that must stop the scaling even for a known kind.
    shortFm.values.pop_back();

    for (const auto& sound : { none, six, shortFm })
        EXPECT_EQ (drum::retimed (sound, 2.0, 12.0).values, sound.values) << sound.kind;
}
} // namespace
