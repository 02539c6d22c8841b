#pragma once
#include <juce_data_structures/juce_data_structures.h>

// The state tree as XML text, written in time linear in its size.
namespace stateXml
{
// Writes exactly the bytes of tree.createXml()->writeTo (out, format). The framework's conversion
// looks each attribute up among those already added, so a tree with tens of thousands of root
// attributes took minutes; here the tree is serialised once in the framework's binary form, which
// lists every property in order with its value, and that is walked.
void write (const juce::ValueTree& tree, juce::OutputStream& out,
            const juce::XmlElement::TextFormat& format = juce::XmlElement::TextFormat());
} // namespace stateXml
