/*
 * Declares the plugin's parameters for the value tree and hands later value changes on to the
 * effects. createParameterLayout fills one layout through a LayoutBuilder, which joins IDs and
 * names and adds each parameter at once, while forEachTrack repeats a group for every track. The
 * sequence of groups is therefore the host's list. ParamPointers::lookUp later asks the tree for
 * many of these IDs by the same spelling, so an ID changed here must change there too.
 */
#include "processor/PluginProcessor.h"
#include "processor/ValueTexts.h"

using namespace valueText;

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Range = juce::NormalisableRange<float>;
using FloatAttributes = juce::AudioParameterFloatAttributes;
using TextFunction = juce::String (*) (float);

// Shared by every parameter, so the hint itself sets none apart from the others.
constexpr int kVersionHint = 1;

// Gain and Q limits of the bells: a track EQ reaches further than the master's.
constexpr float kTrackBellGainDb = 12.0f, kTrackBellMaxQ = 10.0f;
// The master limits are tighter: half the gain of a track bell and a top Q of 3 instead of 10.
constexpr float kMasterBellGainDb = 6.0f, kMasterBellMaxQ = 3.0f;

// Adds parameters in host order; the order of the calls is the order the host lists them in.
struct LayoutBuilder
{
    // A reference, so the builder must not outlive the layout it fills.
    Layout& layout;

    // IDs count tracks from 0 while names count from 1: track 0 gets the ID pitch0 and the name
    // Pitch 1.
    static juce::String trackId (const char* base, int t) { return base + juce::String (t); }
    // The base brings its own trailing blank; without it the name would read Pitch1.
    static juce::String trackName (const char* base, int t) { return base + juce::String (t + 1); }

    // The other float helpers all end here. Without attributes the parameter is automatable and
    // shows JUCE's default value text.
    void addFloat (const juce::String& id, const juce::String& name, Range range, float defaultValue,
                   FloatAttributes attributes = {})
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, kVersionHint }, name, range,
                                                                 defaultValue, attributes));
    }

    // Picked when the last argument is a plain text function; a call with no last argument can
    // only mean the overload above, since text has no default.
    void addFloat (const juce::String& id, const juce::String& name, Range range, float defaultValue, TextFunction text)
    {
        addFloat (id, name, range, defaultValue, withValueText (text));
    }

    // Automation has no default here, so each call has to decide it. Mute, solo, reverse and tape
    // stop are the switches that allow it.
    void addBool (const juce::String& id, const juce::String& name, bool defaultValue, bool automatable)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (
            juce::ParameterID { id, kVersionHint }, name, defaultValue,
            juce::AudioParameterBoolAttributes().withAutomatable (automatable)));
    }

    // The value is the item's index from 0, so inserting or reordering items changes what an
    // existing index means.
    void addChoice (const juce::String& id, const juce::String& name, const juce::StringArray& items, int defaultIndex)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, kVersionHint }, name, items,
                                                                  defaultIndex));
    }

    // One float of the per-track effect group; the base name gets a blank before the track number.
    void addTrackFxFloat (const char* baseId, const char* baseName, int t, Range range, float defaultValue,
                          FloatAttributes attributes)
    {
        // Unlike trackName, this takes a base name without a trailing blank: Delay Time becomes
        // Delay Time 1 for track 0.
        addFloat (trackId (baseId, t), juce::String (baseName) + " " + juce::String (t + 1), range, defaultValue,
                  attributes);
    }

    // The eight parameters of one EQ: cuts, then two bells of frequency, gain and Q.
    void addEqSet (const juce::String& idPrefix, const juce::String& idSuffix, const juce::String& namePrefix,
                   const juce::String& nameSuffix, float maxGainDb, float maxQ)
    {
        // The part goes between prefix and suffix: track 0 gets eqHp0, named EQ HP 1, and the
        // master, whose suffixes are empty, gets masterEqHp. The plain eq0 is the track's EQ
        // switch, so the two do not collide.
        const auto addEqParam = [&] (const juce::String& partId, const juce::String& partName, Range range,
                                     float defaultValue, TextFunction text)
        { addFloat (idPrefix + partId + idSuffix, namePrefix + partName + nameSuffix, range, defaultValue, text); };

        // Each cut defaults to the outer end of its range, 20 Hz here and 20000 Hz below, which
        // leaves the widest band between them.
        addEqParam ("Hp", "HP", logRange (20.0f, 20000.0f), 20.0f, frequencyText);
        addEqParam ("Lp", "LP", logRange (20.0f, 20000.0f), 20000.0f, frequencyText);
        // The loop variable is spelled as a juce::String because the list holds char pointers,
        // which could not be joined with + to the literals below.
        for (const juce::String bell : { "1", "2" })
        {
            // The bell number comes before the part and the track number after it: eq1Freq0 is
            // bell 1 of track 0, eq2Freq0 its bell 2.
            addEqParam (bell + "Freq", "Bell " + bell + " Freq", logRange (10.0f, 20000.0f), 1000.0f, frequencyText);
            // The range is symmetric around the default of 0 dB, so a new bell neither boosts nor
            // cuts.
            addEqParam (bell + "Gain", "Bell " + bell + " Gain", Range (-maxGainDb, maxGainDb, 0.0f, 1.0f), 0.0f,
                        gainText);
            addEqParam (bell + "Q", "Bell " + bell + " Q", logRange (0.3f, maxQ), 1.0f, qText);
        }
    }
};

// Calls fn immediately with the track index from 0, so the lambdas may capture the caller's locals
// by reference. One call lists a whole group for track 0, then for track 1 and so on, before the
// next group begins.
template <typename Fn>
void forEachTrack (Fn&& fn)
{
    for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
        fn (t);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout KelvoProcessor::createParameterLayout()
{
    Layout layout;
    LayoutBuilder b { layout };
    const auto id = LayoutBuilder::trackId;
    const auto name = LayoutBuilder::trackName;
    // The arguments are start, end, step and skew; a step of 0 leaves the value continuous.
    const Range unit (0.0f, 1.0f, 0.0f, 1.0f);
    const Range unitMilli (0.0f, 1.0f, 0.001f, 1.0f);
    // Whole hertz, with a skew that gives the low end more travel: the middle of the control is 20
    // + 19980 * 0.5^(1 / 0.3), about 2002 Hz.
    const Range cutoff (20.0f, 20000.0f, 1.0f, 0.3f);
    // Levels snap to whole decibels.
    const Range decibels (-60.0f, 6.0f, 1.0f, 1.0f);
    // Changes only the automation flag, so the text conversion already in the attributes is kept.
    const auto notAutomatable = [] (FloatAttributes a) { return a.withAutomatable (false); };

    b.addFloat ("masterVolume", "Master Volume", decibels, 0.0f);
    // The numbers in the labels are not the indices: 2 Snare is item 3, and a reader of
    // instrumentType gets 3.
    b.addChoice ("instrumentType", "Instrument",
                 { "1 Kick", "3 Closed HH", "4 Open HH", "2 Snare", "5 Clap", "6 FM", "7 User", "8 User" }, 0);

    // Pitch is a group of its own, so the host lists it for all tracks in a row.
    forEachTrack ([&] (int t)
                  { b.addFloat (id ("pitch", t), name ("Pitch ", t), Range (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f); });

    forEachTrack (
        [&] (int t)
        {
            b.addFloat (id ("lpCutoff", t), name ("LP Cutoff ", t), cutoff, 20000.0f);
            b.addFloat (id ("hpCutoff", t), name ("HP Cutoff ", t), cutoff, 20.0f);
            b.addFloat (id ("level", t), name ("Level ", t), decibels, -4.0f);
            b.addBool (id ("mute", t), name ("Mute ", t), false, true);
            b.addBool (id ("solo", t), name ("Solo ", t), false, true);
        });

    b.addFloat ("shuffle", "Shuffle", unit, 0.0f);

    forEachTrack (
        [&] (int t)
        {
            b.addBool (id ("gate", t), name ("Gate ", t), false, false);
            b.addBool (id ("sliceMode", t), name ("Slice ", t), false, false);
            b.addBool (id ("mono", t), name ("Mono ", t), false, false);
            b.addBool (id ("loopOn", t), name ("Loop ", t), false, false);
            b.addFloat (id ("loopStart", t), name ("Loop Start ", t), unit, 0.0f);
            b.addFloat (id ("loopEnd", t), name ("Loop End ", t), unit, 1.0f);
            b.addFloat (id ("loopXfade", t), name ("Loop Crossfade ", t), unit, 0.0f);
            b.addBool (id ("loopPing", t), name ("Loop Ping-Pong ", t), false, false);
        });

    forEachTrack (
        [&] (int t)
        {
            b.addBool (id ("reverse", t), name ("Reverse ", t), false, true);
            // The ID and the shown name differ here, bright against Timbre; lookups go by the ID.
            b.addFloat (id ("bright", t), name ("Timbre ", t), Range (-1.0f, 1.0f, 0.0f, 1.0f), 0.0f);
            b.addFloat (id ("attack", t), name ("Attack ", t), unit, 0.0f, percentText);
            b.addFloat (id ("decay", t), name ("Decay ", t), unit, 1.0f, percentText);
        });

    forEachTrack (
        [&] (int t)
        {
            b.addFloat (id ("drive", t), name ("Drive ", t), unitMilli, 0.0f);
            b.addFloat (id ("delay", t), name ("Delay ", t), unitMilli, 0.0f);
            b.addFloat (id ("reverb", t), name ("Reverb ", t), unitMilli, 0.0f);
        });

    forEachTrack (
        [&] (int t)
        {
            b.addBool (id ("eq", t), name ("EQ ", t), false, false);
            b.addBool (id ("phase", t), name ("Phase ", t), false, false);
            // The skew of 0.4 puts the default of 1 at about 36 percent of the travel, since (0.75
            // / 9.75)^0.4 is about 0.36.
            b.addFloat (id ("stretch", t), name ("Stretch ", t), Range (0.25f, 10.0f, 0.01f, 0.4f), 1.0f, percentText);
            b.addBool (id ("resynth", t), name ("Resynthesize ", t), false, false);
            b.addFloat (id ("bodyAir", t), name ("Body/Air ", t), Range (-1.0f, 1.0f, 0.01f, 1.0f), 0.0f, bodyAirText);
            b.addFloat (id ("snap", t), name ("Snap ", t), Range (0.0f, 2.0f, 0.01f, 1.0f), 1.0f, offsetPercentText);
            b.addFloat (id ("density", t), name ("Density ", t), Range (0.0f, 1.0f, 0.01f, 1.0f), 1.0f, percentText);
            b.addFloat (id ("formant", t), name ("Formant ", t), Range (-12.0f, 12.0f, 0.1f, 1.0f), 0.0f, semitoneText);
        });

    b.addBool ("compOn", "Master Comp On", false, false);
    b.addFloat ("comp", "Master Comp", unitMilli, 0.0f);
    b.addFloat ("masterDrive", "Master Drive", unitMilli, 0.0f);
    b.addFloat ("masterFdbk", "Master Feedback", unitMilli, 0.0f);
    b.addFloat ("masterBfr", "Master Buffer", unitMilli, 0.482f);

    forEachTrack (
        [&] (int t)
        {
            b.addFloat (id ("trimStart", t), name ("Trim Start ", t), unit, 0.0f);
            b.addFloat (id ("trimEnd", t), name ("Trim End ", t), unit, 1.0f);
        });

    forEachTrack (
        [&] (int t)
        {
            b.addBool (id ("dlySync", t), name ("Delay Sync ", t), true, false);
            // The default index 4 is 1/8., the dotted eighth.
            b.addChoice (id ("dlyDiv", t), name ("Delay Division ", t),
                         { "1/2", "1/4.", "1/4", "1/4T", "1/8.", "1/8", "1/8T", "1/16.", "1/16" }, 4);
            // 375 ms equals the default dotted eighth at 120 BPM: 0.75 of a 500 ms beat.
            b.addTrackFxFloat ("dlyTime", "Delay Time", t, logRange (10.0f, 2000.0f), 375.0f,
                               withValueText (millisecondsText));
            // The range stops short of 1, the gain at which a feedback loop no longer dies away.
            b.addTrackFxFloat ("dlyFdbk", "Delay Feedback", t, Range (0.0f, 0.99f, 0.0f, 1.0f), 0.52f,
                               withValueText (percentText));
            // The ID names the filter and the shown name the edge of the band, so Hp is the low
            // edge. The ranges alone do not keep it below the high edge.
            b.addTrackFxFloat ("dlyHp", "Delay Bandpass Low", t, logRange (20.0f, 20000.0f), 100.0f,
                               withValueText (frequencyText));
            b.addTrackFxFloat ("dlyLp", "Delay Bandpass High", t, logRange (20.0f, 20000.0f), 6000.0f,
                               withValueText (frequencyText));
            b.addTrackFxFloat ("rvbPre", "Reverb Pre-Delay", t, Range (0.0f, 250.0f, 0.0f, 1.0f), 0.0f,
                               withValueText (millisecondsText));
            b.addTrackFxFloat ("rvbSize", "Reverb Size", t, unit, 0.58f, withValueText (percentText));
            b.addTrackFxFloat ("rvbHp", "Reverb Bandpass Low", t, logRange (20.0f, 20000.0f), 150.0f,
                               withValueText (frequencyText));
            b.addTrackFxFloat ("rvbLp", "Reverb Bandpass High", t, logRange (20.0f, 20000.0f), 8000.0f,
                               withValueText (frequencyText));
            b.addTrackFxFloat ("drvTone", "Drive Tone", t, Range (-1.0f, 1.0f, 0.0f, 1.0f), 0.0f,
                               withValueText (driveToneText));
            b.addTrackFxFloat ("trkWidth", "Track Width", t, Range (0.0f, 1.5f, 0.0f, 1.0f), 1.0f,
                               withValueText (percentText));
            // Track 0 gets this parameter too, although the offline render ducks only the other
            // tracks.
            b.addTrackFxFloat ("sc", "Sidechain", t, unit, 0.0f, withValueText (percentText));
        });

    forEachTrack (
        [&] (int t)
        { b.addEqSet ("eq", juce::String (t), "EQ ", " " + juce::String (t + 1), kTrackBellGainDb, kTrackBellMaxQ); });
    // Empty suffixes leave the master's IDs and names without a track number.
    b.addEqSet ("masterEq", {}, "Master EQ ", {}, kMasterBellGainDb, kMasterBellMaxQ);

    forEachTrack (
        [&] (int t)
        {
            // The one float withheld from automation; the text function is wrapped first, then the
            // flag is cleared on the result.
            b.addFloat (id ("trkPan", t), name ("Track Pan ", t), Range (-1.0f, 1.0f, 0.01f, 1.0f), 0.0f,
                        notAutomatable (withValueText (panText)));
        });

    forEachTrack (
        [&] (int t)
        {
            // Shown as Looper, but looked up as repeat.
            b.addFloat (id ("repeat", t), name ("Looper ", t), unitMilli, 0.0f, looperText);
            b.addBool (id ("tapeStop", t), name ("Tape Stop ", t), false, true);
        });

    forEachTrack ([&] (int t)
                  { b.addFloat (id ("slStretch", t), name ("Slice Stretch ", t), unitMilli, 0.0f, sliceStretchText); });

    return layout;
}

// The tree calls this on whichever thread changed the value, which can be the audio thread during
// automation, so slow or blocking work does not belong here. newValue is in the parameter's own
// units, such as 375 for a delay time, not scaled to 0 to 1.
void KelvoProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    effects.takeParameterChange (parameterID, newValue);
}
