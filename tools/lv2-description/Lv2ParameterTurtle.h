#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

// The parameter part of the plug-in's LV2 description (dsp.ttl). The framework writes every parameter
// as a float property with a default and range rounded to six digits, list entries valued 0 to 1
// whatever the parameter's range, and no units. Hosts read a property's kind from its value type
// (a switch from atom:Bool, a stepped value from atom:Int), show units from units:unit and offer list
// entries by their value, so each parameter's description is written again from the parameter itself.
namespace lv2description
{
// The description of one parameter, as the block that follows its subject line `plug:<id>`.
juce::String describeParameter (const juce::RangedAudioParameter& parameter);

// Replaces the description block of every parameter in `turtle` (the bundle's dsp.ttl as the framework
// wrote it) and leaves every other line as it was. Fails, leaving `turtle` alone, when a parameter has
// no block or a block names no parameter: the plug-in and its description must list the same ones.
juce::Result rewriteParameters (juce::String& turtle, const juce::Array<juce::AudioProcessorParameter*>& parameters);
} // namespace lv2description
