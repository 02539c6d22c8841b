#pragma once
#include <juce_core/juce_core.h>

// Parsing XML that comes from outside: state blocks, presets and Kelvo's own small files.
namespace platform
{
// Kelvo's documents nest three levels at most. The framework's reader (and every tree built from its
// result) recurses once per level, so a deeper document could run any thread out of stack.
constexpr int kMaxXmlDepth = 32;

// The document's root element, or null with a reason worded to follow the document's name ("is not
// readable XML", "nests elements deeper than 32 levels", "declares a document type"). The nesting is
// measured over the text before the framework's reader sees it. No Kelvo document declares a
// document type, and the framework would expand its entities as further elements unmeasured.
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String& error);
} // namespace platform
