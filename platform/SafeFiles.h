#pragma once
#include <juce_core/juce_core.h>

// Checks and reads for files whose names come from stored data (states, presets, the sample library):
// such a name may point at a folder, a pipe or a device, which must never be opened or read.
namespace platform
{
// The largest small text file read whole (recipes, the sample library); no real one comes near it.
constexpr juce::int64 kMaxWholeFileBytes = 4 * 1024 * 1024;

// True when the path names a regular file (symbolic links followed).
bool isRegularFile (const juce::File& file);

// Reads a regular file of at most maxBytes as text (UTF-8, or UTF-16 with a byte-order mark). False
// for a missing file, anything that is not a regular file, a bigger file or a read error.
bool readWholeTextFile (const juce::File& file, juce::String& text, juce::int64 maxBytes = kMaxWholeFileBytes);
} // namespace platform
