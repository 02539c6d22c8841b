#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

namespace boxgfx
{
// One host change gesture a panel holds open from a press to its release, and the one-shot parameter helpers the
// panels share. Parameters are found by ID; an ID the tree does not know reads 0 and is never written.
struct ParamEdit
{
    // The parameter's current value in its own units, 0 when no parameter has that ID.
    static float get (juce::AudioProcessorValueTreeState& tree, const juce::String& id);
    // One complete gesture: begin, set, notify, end.
    static void setOnce (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);

    ParamEdit() = default;
    ~ParamEdit() { end(); }
    ParamEdit (const ParamEdit&) = delete;
    ParamEdit& operator= (const ParamEdit&) = delete;

    // Ends a held gesture, then begins one on the parameter and holds it (none when the ID is unknown).
    void begin (juce::AudioProcessorValueTreeState& tree, const juce::String& id);
    // Sets the held parameter to a normalised value and notifies its listeners; nothing without one.
    void setNormalised (float value);
    void end();

    juce::AudioProcessorParameter* active = nullptr;
};
} // namespace boxgfx
