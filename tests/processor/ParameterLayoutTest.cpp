/*
 * Pins down the plugin's parameter list: IDs, names, ranges, defaults, texts, automation flags and
 * the order in which the host sees them. Hosts and saved sessions refer to parameters by ID or
 * position and store normalised values, so a change here can break existing projects. Tables hold
 * the expected values for track, global and EQ parameters, and one helper compares a live
 * parameter with a row, building track IDs from a base and an index. Separate tests cover the
 * total count, the order, steps and skews, and the choice items.
 */
#include <gtest/gtest.h>
#include <set>

#include "processor/PluginProcessor.h"
#include "support/ProcessorFixture.h"

namespace
{
enum class Kind
{
    floating,
    boolean,
    choice
};

// One expected parameter, or a family with one member per track. IDs count tracks from 0 and names
// from 1, so "pitch" and "Pitch " give "pitch0" with the name "Pitch 1".
struct ExpectedParameter
{
    const char* id;   // base ID for per-track parameters
    const char* name; // base name; the track number follows
    Kind kind;
    // In the parameter's own units such as Hz, dB or ms, not 0 to 1. For a choice they are item
    // indices: the delay division's default 4 is "1/8.".
    float min, max, defaultValue, interval;
    bool automatable;
    const char* defaultText; // nullptr: not checked here
};

// Every per-track parameter family: ID, name, kind, range, default, step and automation flag.
const ExpectedParameter kTrackParams[] = {
    { "pitch", "Pitch ", Kind::floating, -24, 24, 0, 0.1f, true, nullptr },
    { "lpCutoff", "LP Cutoff ", Kind::floating, 20, 20000, 20000, 1, true, nullptr },
    { "hpCutoff", "HP Cutoff ", Kind::floating, 20, 20000, 20, 1, true, nullptr },
    { "level", "Level ", Kind::floating, -60, 6, -4, 1, true, nullptr },
    { "mute", "Mute ", Kind::boolean, 0, 1, 0, 1, true, nullptr },
    { "solo", "Solo ", Kind::boolean, 0, 1, 0, 1, true, nullptr },
    { "gate", "Gate ", Kind::boolean, 0, 1, 0, 1, false, nullptr },
    { "sliceMode", "Slice ", Kind::boolean, 0, 1, 0, 1, false, nullptr },
    { "mono", "Mono ", Kind::boolean, 0, 1, 0, 1, false, nullptr },
    { "loopOn", "Loop ", Kind::boolean, 0, 1, 0, 1, false, nullptr },
    { "loopStart", "Loop Start ", Kind::floating, 0, 1, 0, 0, true, nullptr },
    { "loopEnd", "Loop End ", Kind::floating, 0, 1, 1, 0, true, nullptr },
    { "loopXfade", "Loop Crossfade ", Kind::floating, 0, 1, 0, 0, true, nullptr },
    { "loopPing", "Loop Ping-Pong ", Kind::boolean, 0, 1, 0, 1, false, nullptr },
    { "reverse", "Reverse ", Kind::boolean, 0, 1, 0, 1, true, nullptr },
    { "bright", "Timbre ", Kind::floating, -1, 1, 0, 0, true, nullptr },
    { "attack", "Attack ", Kind::floating, 0, 1, 0, 0, true, "0%" },
    { "decay", "Decay ", Kind::floating, 0, 1, 1, 0, true, "100%" },
    { "drive", "Drive ", Kind::floating, 0, 1, 0, 0.001f, true, nullptr },
    { "delay", "Delay ", Kind::floating, 0, 1, 0, 0.001f, true, nullptr },
    { "reverb", "Reverb ", Kind::floating, 0, 1, 0, 0.001f, true, nullptr },
    { "eq", "EQ ", Kind::boolean, 0, 1, 0, 1, false, nullptr },
    { "phase", "Phase ", Kind::boolean, 0, 1, 0, 1, false, nullptr },
    { "stretch", "Stretch ", Kind::floating, 0.25f, 10, 1, 0.01f, true, "100%" },
    { "resynth", "Resynthesize ", Kind::boolean, 0, 1, 0, 1, false, nullptr },
    { "bodyAir", "Body/Air ", Kind::floating, -1, 1, 0, 0.01f, true, "50/50" },
    { "snap", "Snap ", Kind::floating, 0, 2, 1, 0.01f, true, "0%" },
    { "density", "Density ", Kind::floating, 0, 1, 1, 0.01f, true, "100%" },
    { "formant", "Formant ", Kind::floating, -12, 12, 0, 0.1f, true, "0 ST" },
    { "trimStart", "Trim Start ", Kind::floating, 0, 1, 0, 0, true, nullptr },
    { "trimEnd", "Trim End ", Kind::floating, 0, 1, 1, 0, true, nullptr },
    { "dlySync", "Delay Sync ", Kind::boolean, 0, 1, 1, 1, false, nullptr },
    { "dlyDiv", "Delay Division ", Kind::choice, 0, 8, 4, 1, true, "1/8." },
    { "dlyTime", "Delay Time ", Kind::floating, 10, 2000, 375, 0, true, "375 ms" },
    { "dlyFdbk", "Delay Feedback ", Kind::floating, 0, 0.99f, 0.52f, 0, true, "52%" },
    { "dlyHp", "Delay Bandpass Low ", Kind::floating, 20, 20000, 100, 0, true, "100 Hz" },
    { "dlyLp", "Delay Bandpass High ", Kind::floating, 20, 20000, 6000, 0, true, "6.0 kHz" },
    { "rvbPre", "Reverb Pre-Delay ", Kind::floating, 0, 250, 0, 0, true, "0 ms" },
    { "rvbSize", "Reverb Size ", Kind::floating, 0, 1, 0.58f, 0, true, "58%" },
    { "rvbHp", "Reverb Bandpass Low ", Kind::floating, 20, 20000, 150, 0, true, "150 Hz" },
    { "rvbLp", "Reverb Bandpass High ", Kind::floating, 20, 20000, 8000, 0, true, "8.0 kHz" },
    { "drvTone", "Drive Tone ", Kind::floating, -1, 1, 0, 0, true, "Full" },
    { "trkWidth", "Track Width ", Kind::floating, 0, 1.5f, 1, 0, true, "100%" },
    { "sc", "Sidechain ", Kind::floating, 0, 1, 0, 0, true, "0%" },
    { "trkPan", "Track Pan ", Kind::floating, -1, 1, 0, 0.01f, false, "C" },
    { "repeat", "Looper ", Kind::floating, 0, 1, 0, 0.001f, true, "OFF" },
    { "tapeStop", "Tape Stop ", Kind::boolean, 0, 1, 0, 1, true, nullptr },
    { "slStretch", "Slice Stretch ", Kind::floating, 0, 1, 0, 0.001f, true, "1.00\xc3\x97" },
};

// These exist once, so the ID and name are complete as written. With the 48 track families times 8
// and 8 EQ parts for each of 8 tracks and the master, they add up to 384 + 8 + 72 = 464.
const ExpectedParameter kGlobalParams[] = {
    { "masterVolume", "Master Volume", Kind::floating, -60, 6, 0, 1, true, nullptr },
    { "instrumentType", "Instrument", Kind::choice, 0, 7, 0, 1, true, "1 Kick" },
    { "shuffle", "Shuffle", Kind::floating, 0, 1, 0, 0, true, nullptr },
    { "compOn", "Master Comp On", Kind::boolean, 0, 1, 0, 1, false, nullptr },
    { "comp", "Master Comp", Kind::floating, 0, 1, 0, 0.001f, true, nullptr },
    { "masterDrive", "Master Drive", Kind::floating, 0, 1, 0, 0.001f, true, nullptr },
    { "masterFdbk", "Master Feedback", Kind::floating, 0, 1, 0, 0.001f, true, nullptr },
    { "masterBfr", "Master Buffer", Kind::floating, 0, 1, 0.482f, 0.001f, true, nullptr },
};

// EQ parts: ID part, name part, range, default and the text at the default.
struct EqPart
{
    const char* id;
    const char* name;
    // The lower limit counts only for parts that aren't gains. Tracks and master share it but have
    // upper limits of their own: a bell's Q reaches 10 on a track and 3 on the master.
    float min, trackMax, masterMax, defaultValue;
    bool gain; // symmetric range: -max..max
    const char* defaultText;
};

// The ID parts go between a prefix and, for tracks, the index: "1Freq" becomes "eq1Freq0" on the
// first track and "masterEq1Freq" on the master.
const EqPart kEqParts[] = {
    { "Hp", "HP", 20, 20000, 20000, 20, false, "20 Hz" },
    { "Lp", "LP", 20, 20000, 20000, 20000, false, "20.0 kHz" },
    { "1Freq", "Bell 1 Freq", 10, 20000, 20000, 1000, false, "1.0 kHz" },
    { "1Gain", "Bell 1 Gain", 0, 12, 6, 0, true, "0.0 dB" },
    { "1Q", "Bell 1 Q", 0.3f, 10, 3, 1, false, "Q 1.00" },
    { "2Freq", "Bell 2 Freq", 10, 20000, 20000, 1000, false, "1.0 kHz" },
    { "2Gain", "Bell 2 Gain", 0, 12, 6, 0, true, "0.0 dB" },
    { "2Q", "Bell 2 Q", 0.3f, 10, 3, 1, false, "Q 1.00" },
};

Kind kindOf (juce::RangedAudioParameter* p)
{
    if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
        return Kind::boolean;
    if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr)
        return Kind::choice;
    // Whatever is neither a switch nor a choice counts as floating, so a new parameter class would
    // need a case of its own above.
    return Kind::floating;
}

// JUCE keeps the default normalised to 0 to 1. Converting it back lets it be compared with the
// tables' units, for example 375 ms.
float defaultInUnits (juce::RangedAudioParameter* p) { return p->convertFrom0to1 (p->getDefaultValue()); }

class ParameterLayout : public kelvotest::ProcessorTest
{
protected:
    // Returns null for an unknown ID, which the tests use both to stop early and to show that an
    // ID doesn't exist.
    juce::RangedAudioParameter* param (const juce::String& id) { return processor->parameters.getParameter (id); }

    void expectParam (const juce::String& id, const juce::String& name, Kind kind, float min, float max,
                      float defaultValue, bool automatable, const char* defaultText)
    {
        // Adds the ID to each failure message below, since one helper serves hundreds of
        // parameters.
        SCOPED_TRACE (id.toStdString());
        auto* p = param (id);
        // Ends only this helper when the parameter is missing; the loops that call it go on to the
        // next one.
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), name);
        EXPECT_EQ (kindOf (p), kind);
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, min);
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, max);
        // The trip through 0 to 1 and back loses some precision, so the tolerance grows with the
        // value: 0.2 at 20000 Hz, but 0.000001 at a default of 0.
        EXPECT_NEAR (defaultInUnits (p), defaultValue, std::abs (defaultValue) * 1.0e-5f + 1.0e-6f);
        EXPECT_EQ (p->isAutomatable(), automatable);
        // The texts are UTF-8 because one of them holds a multiplication sign, which a plain char
        // conversion would not read properly.
        if (defaultText != nullptr)
            EXPECT_EQ (p->getText (p->getDefaultValue(), 100), juce::String::fromUTF8 (defaultText));
    }
};
} // namespace

TEST_F (ParameterLayout, HoldsExactly464UniqueIds)
{
    const auto& all = processor->getParameters();
    // Stops here on a wrong count. The set then drops repeated IDs, so a size below 464 at the end
    // means that two parameters share one.
    ASSERT_EQ (all.size(), 464);
    std::set<juce::String> ids;
    for (auto* p : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        // JUCE hands the version hint on to Audio Unit hosts, where it affects the parameter
        // order, so it has to stay the same for existing parameters.
        EXPECT_EQ (ranged->getVersionHint(), 1);
        ids.insert (ranged->getParameterID());
    }
    EXPECT_EQ (ids.size(), 464u);
}

TEST_F (ParameterLayout, HostIndicesFollowTheBuildOrder)
{
    // The anchors sit at the edges of the groups, so a parameter inserted or removed shifts those
    // after it. Some groups run family by family: pitch0 to pitch7 are 2 to 9. Others run track by
    // track: the five from lpCutoff0 to solo0 are 10 to 14, and track 1 starts at 15.
    const std::pair<int, const char*> anchors[] = {
        { 0, "masterVolume" }, { 1, "instrumentType" }, { 2, "pitch0" },       { 9, "pitch7" },
        { 10, "lpCutoff0" },   { 11, "hpCutoff0" },     { 12, "level0" },      { 13, "mute0" },
        { 14, "solo0" },       { 15, "lpCutoff1" },     { 50, "shuffle" },     { 51, "gate0" },
        { 114, "loopPing7" },  { 115, "reverse0" },     { 147, "drive0" },     { 171, "eq0" },
        { 235, "compOn" },     { 239, "masterBfr" },    { 240, "trimStart0" }, { 256, "dlySync0" },
        { 268, "sc0" },        { 269, "dlySync1" },     { 360, "eqHp0" },      { 367, "eq2Q0" },
        { 368, "eqHp1" },      { 424, "masterEqHp" },   { 431, "masterEq2Q" }, { 432, "trkPan0" },
        { 440, "repeat0" },    { 441, "tapeStop0" },    { 456, "slStretch0" }, { 463, "slStretch7" },
    };
    const auto& all = processor->getParameters();
    for (const auto& [index, id] : anchors)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (all[index])->getParameterID(), id) << "index " << index;

    // The effect group of one track is contiguous: dlySync0 to sc0 are 256 to 268.
    const char* fxOrder[] = { "dlySync", "dlyDiv", "dlyTime", "dlyFdbk", "dlyHp",    "dlyLp", "rvbPre",
                              "rvbSize", "rvbHp",  "rvbLp",   "drvTone", "trkWidth", "sc" };
    // Each track takes 13 places from 256 on, so track 3 starts at 256 + 39 = 295 and its "sc3" is
    // at 307. A track in the middle shows that the order holds beyond the first.
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (all[256 + 13 * 3 + k])->getParameterID(),
                   juce::String (fxOrder[k]) + "3");
}

TEST_F (ParameterLayout, EveryTrackFamilyHasItsNameRangeDefaultAndFlags)
{
    // Checks each family on all 8 tracks, so a default or range that differs on a single track is
    // found.
    for (const auto& spec : kTrackParams)
        for (int t = 0; t < 8; ++t)
            expectParam (spec.id + juce::String (t), spec.name + juce::String (t + 1), spec.kind, spec.min, spec.max,
                         spec.defaultValue, spec.automatable, spec.defaultText);
}

TEST_F (ParameterLayout, GlobalParametersHaveTheirNameRangeDefaultAndFlags)
{
    for (const auto& spec : kGlobalParams)
        expectParam (spec.id, spec.name, spec.kind, spec.min, spec.max, spec.defaultValue, spec.automatable,
                     spec.defaultText);
}

TEST_F (ParameterLayout, EqSetsOfTracksAndMasterDifferInGainAndQ)
{
    for (const auto& part : kEqParts)
    {
        for (int t = 0; t < 8; ++t)
        {
            // A gain's range mirrors its upper limit: -12 to 12 dB on a track and, below, -6 to 6
            // dB on the master.
            const float min = part.gain ? -part.trackMax : part.min;
            expectParam ("eq" + juce::String (part.id) + juce::String (t),
                         "EQ " + juce::String (part.name) + " " + juce::String (t + 1), Kind::floating, min,
                         part.trackMax, part.defaultValue, true, part.defaultText);
        }
        const float min = part.gain ? -part.masterMax : part.min;
        expectParam ("masterEq" + juce::String (part.id), "Master EQ " + juce::String (part.name), Kind::floating, min,
                     part.masterMax, part.defaultValue, true, part.defaultText);
    }
    // "eq3" is track 3's EQ switch, and the master has no switch of that form.
    EXPECT_EQ (kindOf (param ("eq3")), Kind::boolean);
    EXPECT_EQ (param ("masterEq"), nullptr);
}

TEST_F (ParameterLayout, StepsAndSkewsOfSteppedFloats)
{
    // An interval of 0 means that the value is continuous. With a step, JUCE snaps values to
    // multiples of it counted from the range's start.
    const std::pair<const char*, float> intervals[] = {
        { "level0", 1.0f },    { "masterVolume", 1.0f }, { "lpCutoff0", 1.0f },
        { "hpCutoff0", 1.0f }, { "pitch0", 0.1f },       { "stretch0", 0.01f },
        { "drive0", 0.001f },  { "shuffle", 0.0f },      { "dlyTime0", 0.0f },
    };
    for (const auto& [id, interval] : intervals)
        EXPECT_FLOAT_EQ (param (id)->getNormalisableRange().interval, interval) << id;
    // A skew below 1 gives the low end more of the control's travel: with 0.3, the middle of the
    // 20 to 20000 Hz range is about 2002 Hz instead of 10010.
    EXPECT_FLOAT_EQ (param ("lpCutoff0")->getNormalisableRange().skew, 0.3f);
    EXPECT_FLOAT_EQ (param ("stretch0")->getNormalisableRange().skew, 0.4f);

    // Whole dB and whole Hz: a value in between snaps.
    EXPECT_FLOAT_EQ (param ("level0")->convertFrom0to1 (param ("level0")->convertTo0to1 (-3.4f)), -3.0f);
    EXPECT_FLOAT_EQ (param ("lpCutoff0")->getNormalisableRange().snapToLegalValue (440.6f), 441.0f);
}

TEST_F (ParameterLayout, ChoiceItemsAndFrameworkTexts)
{
    auto* instrument = dynamic_cast<juce::AudioParameterChoice*> (param ("instrumentType"));
    ASSERT_NE (instrument, nullptr);
    // The order is part of the stored value, because a choice is saved by its position. The
    // numbers in the names don't follow it: index 1 is "3 Closed HH" and index 3 is "2 Snare".
    EXPECT_EQ (instrument->choices, juce::StringArray ({ "1 Kick", "3 Closed HH", "4 Open HH", "2 Snare", "5 Clap",
                                                         "6 FM", "7 User", "8 User" }));
    auto* division = dynamic_cast<juce::AudioParameterChoice*> (param ("dlyDiv5"));
    ASSERT_NE (division, nullptr);
    // Nine items for the range 0 to 8. Inserting one in the middle would give saved projects and
    // automation another division.
    EXPECT_EQ (division->choices,
               juce::StringArray ({ "1/2", "1/4.", "1/4", "1/4T", "1/8.", "1/8", "1/8T", "1/16.", "1/16" }));
    // Floats without a text of their own show as many decimals as their step needs, seven without one.
    EXPECT_EQ (param ("shuffle")->getText (0.0f, 100), "0.0000000");
    // A step of 0.001 needs three decimals, so the default shows as 0.482.
    EXPECT_EQ (param ("masterBfr")->getText (param ("masterBfr")->getDefaultValue(), 100), "0.482");
}
