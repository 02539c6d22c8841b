#pragma once
#include <juce_core/juce_core.h>

namespace kelvotest
{
// A string from UTF-8 bytes: names beyond ASCII, written in the source as the bytes a file system holds.
inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace kelvotest
