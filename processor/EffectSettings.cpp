/*
 * Builds one table of links between parameters and atomic record fields, then uses it in both
 * directions. linkFxParams fills fxLinks and the maps that hold indices into it, and it has to run
 * before the other two methods find anything. takeParameterChange looks a link up by parameter id
 * and writes the field; pushEqToParams goes from an EQ's address to its links and sets the
 * parameters, which notifies the listener in turn.
 */
#include "processor/EffectSettings.h"
#include <cmath>

// The settings' defaults and the effect links. The effects read plain records of atomics; the
// links keep the records equal to their parameters (parameter to record through the processor's
// parameterChanged, and record to parameter for the EQ graphs).

EffectSettings::EffectSettings()
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        sliceSettings[t].start[0].exchange (0.0f);
        ampEnv[t].setFlat (1.0f);
        pitchEnv[t].setFlat (0.0f);
    }
}

void EffectSettings::linkFxParams (juce::AudioProcessorValueTreeState& parameters,
                                   juce::AudioProcessorValueTreeState::Listener& listener)
{
    const auto linkParam = [this, &parameters, &listener] (const juce::String& id, std::atomic<float>* floatTarget,
                                                           std::atomic<bool>* boolTarget, bool isDivision)
    {
        // The maps keep positions in fxLinks rather than pointers, which would dangle when
        // push_back reallocates the vector.
        const int index = (int) fxLinks.size();
        fxLinkById[id] = index;
        // Exactly one target is non-null, and its address is the key.
        fxLinkByTarget[floatTarget != nullptr ? (const void*) floatTarget : (const void*) boolTarget] = index;
        auto* param = parameters.getParameter (id);
        jassert (param != nullptr);
        fxLinks.push_back ({ param, floatTarget, boolTarget, isDivision, nullptr });
        parameters.addParameterListener (id, &listener);
    };

    // Thirteen links per track in a fixed order: track 1's "dlySync1" gets index 13, and the EQ
    // links start at 104.
    for (int t = 0; t < kNumTracks; ++t)
    {
        const juce::String n (t);
        auto& delay = delayFx[t];
        auto& reverb = reverbFx[t];
        auto& drive = driveFx[t];
        linkParam ("dlySync" + n, nullptr, &delay.sync, false);
        linkParam ("dlyDiv" + n, &delay.beats, nullptr, true);
        linkParam ("dlyTime" + n, &delay.timeMs, nullptr, false);
        linkParam ("dlyFdbk" + n, &delay.feedback, nullptr, false);
        linkParam ("dlyHp" + n, &delay.hp, nullptr, false);
        linkParam ("dlyLp" + n, &delay.lp, nullptr, false);
        linkParam ("rvbPre" + n, &reverb.preDelayMs, nullptr, false);
        linkParam ("rvbSize" + n, &reverb.size, nullptr, false);
        linkParam ("rvbHp" + n, &reverb.hp, nullptr, false);
        linkParam ("rvbLp" + n, &reverb.lp, nullptr, false);
        linkParam ("drvTone" + n, &drive.tone, nullptr, false);
        linkParam ("trkWidth" + n, &drive.width, nullptr, false);
        linkParam ("sc" + n, &drive.sidechain, nullptr, false);
    }

    const auto linkEq = [&] (EqSettings& eq, const juce::String& idPrefix, const juce::String& idSuffix)
    {
        const auto linkEqPart = [&] (const juce::String& partId, std::atomic<float>* field)
        {
            // The size before linkParam runs is the index the new link will get, so this line has
            // to come first.
            eqLinks[&eq].push_back ((int) fxLinks.size());
            linkParam (idPrefix + partId + idSuffix, field, nullptr, false);
            fxLinks.back().changeCounter = &eq.version;
        };
        linkEqPart ("Hp", &eq.hp);
        linkEqPart ("Lp", &eq.lp);
        linkEqPart ("1Freq", &eq.freq[0]);
        linkEqPart ("1Gain", &eq.gain[0]);
        linkEqPart ("1Q", &eq.q[0]);
        linkEqPart ("2Freq", &eq.freq[1]);
        linkEqPart ("2Gain", &eq.gain[1]);
        linkEqPart ("2Q", &eq.q[1]);
    };

    for (int t = 0; t < kNumTracks; ++t)
        linkEq (trackEq[t], "eq", juce::String (t));
    // The empty suffix gives ids such as "masterEq1Freq", against "eq1Freq3" for track 3.
    linkEq (masterEq, "masterEq", {});
}

void EffectSettings::takeParameterChange (const juce::String& parameterID, float newValue)
{
    const auto found = fxLinkById.find (parameterID);
    if (found == fxLinkById.end())
        return;

    const auto& link = fxLinks[(size_t) found->second];
    if (link.boolTarget != nullptr)
    {
        link.boolTarget->store (newValue > 0.5f, std::memory_order_relaxed);
    }
    else
    {
        float value = newValue;
        if (link.isDivision)
        {
            // The parameter holds a position in the division table while the field holds beats.
            // Limiting before the cast keeps the index inside the table: 2.6 reads entry 3,
            // anything past the end reads the last entry, and a negative or NaN value reads entry
            // 0.
            const float last = (float) (DelayFxSettings::kNumDivisions - 1);
            const int index = newValue >= 0.0f ? (int) std::nearbyint (std::min (newValue, last)) : 0;
            value = DelayFxSettings::kDivisionBeats[index];
        }
        link.floatTarget->store (value, std::memory_order_relaxed);
    }

    // Only EQ links carry a counter, their EQ's version; fxChangeCount moves for every link.
    if (link.changeCounter != nullptr)
        link.changeCounter->fetch_add (1, std::memory_order_relaxed);
    fxChangeCount.fetch_add (1, std::memory_order_relaxed);
}

void EffectSettings::pushEqToParams (EqSettings& eq, std::vector<juce::RangedAudioParameter*>& gestures)
{
    const auto found = eqLinks.find (&eq);
    if (found == eqLinks.end())
        return;

    for (const int index : found->second)
    {
        const auto& link = fxLinks[(size_t) index];
        auto* param = link.param;
        const float normalised = param->convertTo0to1 (link.floatTarget->load (std::memory_order_relaxed));
        // Compared on the 0 to 1 scale, so parameters already in step get no gesture and no host
        // notification.
        if (std::abs (normalised - param->getValue()) < 1.0e-6f)
            continue;

        // The list spans calls: a parameter moved again before the caller ends its gesture doesn't
        // open a second one.
        if (std::find (gestures.begin(), gestures.end(), param) == gestures.end())
        {
            param->beginChangeGesture();
            gestures.push_back (param);
        }
        param->setValueNotifyingHost (normalised);
    }
}
