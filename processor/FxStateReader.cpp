#include "processor/PluginProcessor.h"
#include "state/StateKeys.h"
#include "state/StateText.h"
#include "platform/RelaxedOrder.h"

// Reads each track's effect records, envelopes and slices, and the master EQ, from their number
// lists. A missing item (absent, or not a finite number) takes the field's default; every field
// linked to a parameter is held to that parameter's range, so a record never holds a value its
// parameter could not show, whether or not the parameter itself changes afterwards.

namespace
{
using stateText::itemOr;

// The value's text split as a list, every item read as a number; all items are kept, so positions
// stay where the writer put them.
juce::Array<float> splitFloats (const juce::var& value)
{
    juce::Array<float> items;
    for (const auto& item : stateText::splitList (value))
        items.add (stateText::toFloat (stateText::readNumberItem (item)));
    return items;
}

// The largest bar count any writer of the slice settings chooses; 0 means automatic.
constexpr int kMaxBars = 8;

struct FxReader
{
    KelvoProcessor& p;

    // A linked field takes v held to its parameter's range; the delay division takes the nearest
    // division it can play. The parameter was restored from the same state at full precision: when
    // the list gives its value to the list's four decimals, the field takes the parameter's exact
    // value, so a restored state plays exactly as the one that was saved.
    void storeLinked (std::atomic<float>& field, float v) const
    {
        const auto found = p.effects.fxLinkByTarget.find (&field);
        jassert (found != p.fxLinkByTarget.end());
        if (found != p.effects.fxLinkByTarget.end())
        {
            const auto& link = p.effects.fxLinks[(size_t) found->second];
            const float exact = p.parameters.getRawParameterValue (link.param->getParameterID())->load (relaxed);
            if (link.isDivision)
                v = DelayFxSettings::kDivisionBeats[DelayFxSettings::nearestDivision (v)];
            else if (stateText::fixedItem (exact, 4) == stateText::fixedItem (v, 4))
                v = exact;
            else
                v = link.param->getNormalisableRange().getRange().clipValue (v);
        }
        field.store (v, relaxed);
    }

    void readDelay (DelayFxSettings& fx, const juce::Array<float>& items) const
    {
        fx.sync.store (itemOr (items, 0, 1.0f) > 0.5f, relaxed);
        storeLinked (fx.beats, itemOr (items, 1, 0.75f));
        storeLinked (fx.timeMs, itemOr (items, 2, 375.0f));
        storeLinked (fx.feedback, itemOr (items, 3, 0.52f));
        storeLinked (fx.hp, itemOr (items, 4, 100.0f));
        storeLinked (fx.lp, itemOr (items, 5, 6000.0f));
    }

    void readReverb (ReverbFxSettings& fx, const juce::Array<float>& items) const
    {
        storeLinked (fx.preDelayMs, itemOr (items, 0, 0.0f));
        storeLinked (fx.size, itemOr (items, 1, 0.58f));
        storeLinked (fx.hp, itemOr (items, 2, 150.0f));
        storeLinked (fx.lp, itemOr (items, 3, 8000.0f));
    }

    // Items 0 and 1 held a band the drive no longer has.
    void readDrive (DriveFxSettings& fx, const juce::Array<float>& items) const
    {
        const bool complete = items.size() >= 3;
        storeLinked (fx.width, complete ? itemOr (items, 2, 1.0f) : 1.0f);
        storeLinked (fx.tone, complete ? itemOr (items, 3, 0.0f) : 0.0f);
        storeLinked (fx.sidechain, complete ? itemOr (items, 4, 0.0f) : 0.0f);
    }

    // Publishes through the version, after all nine fields are in place.
    void readEq (EqSettings& eq, const juce::Array<float>& items) const
    {
        storeLinked (eq.hp, itemOr (items, 0, 20.0f));
        storeLinked (eq.lp, itemOr (items, 1, 20000.0f));
        eq.bellCount.store (juce::jlimit (0, 2, stateText::truncatedInt (itemOr (items, 2, 0.0f))), relaxed);
        for (int b = 0; b < 2; ++b)
        {
            storeLinked (eq.freq[b], itemOr (items, 3 + 3 * b, 1000.0f));
            storeLinked (eq.gain[b], itemOr (items, 4 + 3 * b, 0.0f));
            storeLinked (eq.q[b], itemOr (items, 5 + 3 * b, 1.0f));
        }
        eq.version.fetch_add (1, relaxed);
    }

    // Points, then count, then the version. A point whose position is missing sits on the one
    // before it; a missing level is the flat level.
    static void readEnvelope (EnvelopeSettings& env, const juce::Array<float>& items, float flatLevel,
                              juce::Range<float> levels)
    {
        int count = 2;
        if (items.size() >= 4)
        {
            count = juce::jmin (items.size() / 2, EnvelopeSettings::kMaxPoints);
            float x = 0.0f;
            for (int i = 0; i < count; ++i)
            {
                x = juce::jlimit (0.0f, 1.0f, itemOr (items, 2 * i, x));
                env.x[i].store (x, relaxed);
                env.y[i].store (levels.clipValue (itemOr (items, 2 * i + 1, flatLevel)), relaxed);
            }
        }
        else
        {
            env.x[0].store (0.0f, relaxed);
            env.y[0].store (flatLevel, relaxed);
            env.x[1].store (1.0f, relaxed);
            env.y[1].store (flatLevel, relaxed);
        }
        env.count.store (count, relaxed);
        env.version.fetch_add (1, relaxed);
    }

    static void readOnFlag (EnvelopeSettings& env, bool on)
    {
        if (env.on.exchange (on, relaxed) != on)
            env.version.fetch_add (1, relaxed);
    }

    // Slice fields are written by exchange, the record's own protocol: the count is lowered before
    // the starts change and raised only after them.
    static void readSlices (SliceSettings& slices, const juce::Array<float>& items, const juce::var& sensRange)
    {
        slices.mode = 0;

        float sensitivity = 0.5f;
        if (items.size() >= 2)
        {
            // Older states kept the sensitivity on other scales; the marker says which.
            const float stored = itemOr (items, 1, 0.5f);
            if (sensRange.isVoid())
                sensitivity = stored / 0.6f;
            else if (stateText::readInt (sensRange) == 1)
                sensitivity = stored * 0.5f;
            else
                sensitivity = stored;
        }
        slices.sensitivity.exchange (juce::jlimit (0.0f, 1.0f, sensitivity), relaxed);
        slices.gridDivisions = stateText::truncatedInt (itemOr (items, 2, 16.0f));
        slices.bars.exchange (juce::jlimit (0, kMaxBars, stateText::truncatedInt (itemOr (items, 3, 0.0f))), relaxed);
        slices.handEdited.exchange (itemOr (items, 4, 0.0f) > 0.5f, relaxed);

        int count = 1;
        if (items.size() >= 6)
            count = juce::jlimit (1, SliceSettings::kMaxSlices, stateText::truncatedInt (itemOr (items, 5, 1.0f)));
        slices.count.exchange (juce::jmin (count, slices.count.load (relaxed)), relaxed);
        for (int i = 0; i < count; ++i)
            slices.start[i].exchange (i == 0 ? 0.0f : juce::jlimit (0.0f, 1.0f, itemOr (items, 6 + i, 0.0f)), relaxed);
        slices.start[0].exchange (0.0f, relaxed);
        slices.count.exchange (count, relaxed);
    }

    // Strengths are valid only while their count says so: -1 while they are rewritten.
    static void readStrengths (SliceSettings& slices, const juce::Array<float>& items)
    {
        if (items.isEmpty())
        {
            slices.strengthCount.exchange (0, relaxed);
            return;
        }
        const int count = juce::jlimit (0, SliceSettings::kMaxSlices,
                                        stateText::truncatedInt (itemOr (items, 0, 0.0f)));
        slices.strengthCount.exchange (-1, relaxed);
        for (int i = 0; i < count; ++i)
            slices.strength[i].exchange (juce::jlimit (0.0f, 1.0f, itemOr (items, i + 1, 1.0f)), relaxed);
        slices.strengthCount.exchange (count, relaxed);
    }

    static void readFades (SliceSettings& slices, const juce::Array<float>& items)
    {
        slices.fadeAll.exchange (itemOr (items, 0, 0.0f) > 0.5f, relaxed);
        for (int j = 0; j < SliceSettings::kMaxSlices; ++j)
        {
            slices.fadeIn[j].exchange (juce::jlimit (0.0f, 1.0f, itemOr (items, 2 * j + 1, 0.0f)), relaxed);
            slices.fadeOut[j].exchange (juce::jlimit (0.0f, 1.0f, itemOr (items, 2 * j + 2, 0.0f)), relaxed);
        }
    }
};

// The level ranges the voices read: an amplitude factor 0 to 1, a pitch of -1 to 1 (two octaves).
const juce::Range<float> kAmpLevels { 0.0f, 1.0f };
const juce::Range<float> kPitchLevels { -1.0f, 1.0f };
} // namespace

void KelvoProcessor::readFxState (const juce::ValueTree& state)
{
    using stateKeys::track;
    const FxReader reader { *this };
    const auto get = [&state] (const char* base, int t) { return state.getProperty (track (base, t)); };

    for (int t = 0; t < kNumTracks; ++t)
    {
        reader.readDelay (effects.delayFx[t], splitFloats (get ("dlyFx", t)));
        reader.readReverb (effects.reverbFx[t], splitFloats (get ("rvbFx", t)));
        reader.readDrive (effects.driveFx[t], splitFloats (get ("drvFx", t)));
        reader.readEq (effects.trackEq[t], splitFloats (get ("eqFx", t)));
        FxReader::readEnvelope (effects.ampEnv[t], splitFloats (get ("envA", t)), 1.0f, kAmpLevels);
        FxReader::readEnvelope (effects.pitchEnv[t], splitFloats (get ("envP", t)), 0.0f, kPitchLevels);

        const auto onFlags = splitFloats (get ("envOn", t));
        FxReader::readOnFlag (effects.ampEnv[t], itemOr (onFlags, 0, 0.0f) > 0.5f);
        FxReader::readOnFlag (effects.pitchEnv[t], itemOr (onFlags, 1, 0.0f) > 0.5f);

        auto& slices = effects.sliceSettings[t];
        FxReader::readSlices (slices, splitFloats (get ("slices", t)), state.getProperty ("sensRange"));
        slices.groove.exchange (
            (float) juce::jlimit (0.0, 1.0, stateText::readDouble (get ("sliceGroove", t)).value_or (1.0)), relaxed);
        slices.flow.exchange (stateText::readBool (get ("sliceFlow", t)).value_or (true), relaxed);
        FxReader::readStrengths (slices, splitFloats (get ("sliceStr", t)));
        FxReader::readFades (slices, splitFloats (get ("sliceFade", t)));
    }

    reader.readEq (effects.masterEq, splitFloats (state.getProperty ("masterEq")));
}
