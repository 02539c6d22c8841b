#pragma once
#include <juce_core/juce_core.h>

// Checks and reads for files whose names come from outside (states, presets, the sample library, the
// command line): such a name may point at a folder, a pipe or a device, which must never be opened
// for reading without end.
namespace platform
{
// The largest small text file read whole (recipes, the sample library); no real one comes near it.
constexpr juce::int64 kMaxWholeFileBytes = 4 * 1024 * 1024;
// The largest state block, preset or MIDI file read whole; a complete state is about 200 KB.
constexpr juce::int64 kMaxDocumentBytes = 16 * 1024 * 1024;

// True when the path names a regular file (symbolic links followed).
bool isRegularFile (const juce::File& file);

enum class FileRead
{
    ok,
    missing,
    notRegular, // a folder, pipe, device or socket
    tooLarge,
    failed
};

// Reads a regular file of at most maxBytes whole. Nothing but a regular file is ever read: the file
// is opened without blocking and checked once open, so a pipe swapped in after a check by name can
// neither hang the reader nor be read.
FileRead readWholeFile (const juce::File& file, juce::MemoryBlock& data, juce::int64 maxBytes);

// Why a read did not succeed, as a phrase naming the file: "no file /a/b", "/a/b is not a regular
// file", "/a/b is larger than 16 MB", "cannot read /a/b".
juce::String describeRead (FileRead result, const juce::File& file, juce::int64 maxBytes);

// Reads a regular file of at most maxBytes as text (UTF-8, or UTF-16 with a byte-order mark). False
// for a missing file, anything that is not a regular file, a bigger file or a read error; why, when
// given, receives the result.
bool readWholeTextFile (const juce::File& file, juce::String& text, juce::int64 maxBytes = kMaxWholeFileBytes,
                        FileRead* why = nullptr);
} // namespace platform
