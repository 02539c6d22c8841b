#pragma once
#include <juce_core/juce_core.h>

// Parsing XML that comes from outside: state blocks, presets and Kelvo's own small files.
namespace platform
{
// Kelvo's documents nest three levels at most. The framework's reader (and every tree built from its
// result) recurses once per level, so a deeper document could run any thread out of stack.
constexpr int kMaxXmlDepth = 32;
// A complete state names about 1,900 elements and attributes. The framework keeps every distinct
// name in one sorted pool, inserting each new one in place, so a document of hundreds of thousands of
// distinct names would take minutes to read.
constexpr int kMaxXmlNames = 16384;

// The document's root element, or null with a reason worded to follow the document's name ("is not
// readable XML", "nests elements deeper than 32 levels", "holds more than 16384 elements and
// attributes", "declares a document type"). Both are measured over the text before the framework's
// reader sees it. No Kelvo document declares a
// document type, and the framework would expand its entities as further elements unmeasured.
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String& error);
} // namespace platform
