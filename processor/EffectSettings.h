#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <map>
#include <vector>

#include "processor/DelayFxSettings.h"
#include "processor/DriveFxSettings.h"
#include "processor/EngineSizes.h"
#include "processor/EnvelopeSettings.h"
#include "processor/EqSettings.h"
#include "processor/ReverbFxSettings.h"
#include "processor/SliceSettings.h"

// The effect records and other sound settings each track shares with the editor (delay, reverb and
// drive records, EQs, envelopes, slices; the master EQ), and the effect links that keep the records
// equal to their parameters.
//
// Threads: the editor's views write the records in place; a linked parameter's change reaches its
// record on whatever thread set the parameter (parameterChanged); a state being applied writes them
// on the host's or the message thread; the audio thread and the loop export read them without
// locks, an EQ or envelope only when its version moved. The link tables are built by the
// processor's constructor and only read afterwards.
struct EffectSettings : EngineSizes
{
    // One effect parameter linked to the engine field it keeps up to date.
    struct FxLink
    {
        juce::RangedAudioParameter* param = nullptr;
        std::atomic<float>* floatTarget = nullptr;
        std::atomic<bool>* boolTarget = nullptr;
        bool isDivision = false;
        std::atomic<int>* changeCounter = nullptr;
    };

    SliceSettings sliceSettings[kNumTracks];
    DelayFxSettings delayFx[kNumTracks];
    ReverbFxSettings reverbFx[kNumTracks];
    DriveFxSettings driveFx[kNumTracks];
    EqSettings trackEq[kNumTracks];
    EqSettings masterEq;
    EnvelopeSettings ampEnv[kNumTracks];
    EnvelopeSettings pitchEnv[kNumTracks];

    // Effect links: 13 per track and 8 per EQ.
    std::map<const EqSettings*, std::vector<int>> eqLinks;
    std::atomic<int> fxChangeCount { 0 }; // one more for every change of a linked parameter
    std::vector<FxLink> fxLinks;
    std::map<juce::String, int> fxLinkById;
    std::map<const void*, int> fxLinkByTarget;

    // Slices start at the sound's start, envelopes flat: full amplitude, no pitch change.
    EffectSettings();

    // Links every effect parameter to its record field and registers listener on each.
    void linkFxParams (juce::AudioProcessorValueTreeState& parameters,
                       juce::AudioProcessorValueTreeState::Listener& listener);
    // Copies a linked parameter's new value into its field; a parameter without a link is ignored.
    void takeParameterChange (const juce::String& parameterID, float newValue);
    // Pushes the fields of an EQ the editor changed back to their parameters, opening one change
    // gesture per parameter it moves (added to gestures, which the caller ends).
    void pushEqToParams (EqSettings& eq, std::vector<juce::RangedAudioParameter*>& gestures);
};
