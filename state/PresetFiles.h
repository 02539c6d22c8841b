#pragma once
#include <juce_data_structures/juce_data_structures.h>

// Preset files: the complete state as XML in a file "<name>.kelvo" directly in Documents/"Kelvo
// Presets". There is no index: the folder listing is the preset list.
struct PresetFiles
{
    static constexpr const char* kExtension = ".kelvo";
    static constexpr int kLabelMaxChars = 14;     // longer names are cut and end in "..."
    static constexpr int kMaxFileNameBytes = 255; // what the file systems Kelvo runs on hold

    // Documents/"Kelvo Presets", created (with any missing parent) on every call. A folder that
    // cannot be created shows up as a failed write.
    static juce::File folder();

    // The preset files directly in folder (no sub-folders, nothing below them), in listing order.
    static juce::Array<juce::File> list (const juce::File& folder);
    // Listing order: full paths compared character by character, both characters upper-cased.
    static bool listsBefore (const juce::File& a, const juce::File& b);

    // The preset name of a file: its name without the extension.
    static juce::String nameOf (const juce::File& file);
    // A name is a plain file name inside the presets folder, whatever its first character: not
    // empty, no path separator, not "." or "..", no control character (a line break among them), and
    // short enough for the file system with the extension added (255 bytes of UTF-8).
    static bool isPlainName (const juce::String& name);
    // Why a name is not plain, in one line; empty for a plain name.
    static juce::String nameProblem (const juce::String& name);
    // The preset file of a name in folder; an invalid file for a name that is not plain.
    static juce::File fileFor (const juce::File& folder, const juce::String& name);
    // The file of that name directly in folder. The framework reads a name starting with '~' as a
    // home folder; here it is just a name.
    static juce::File childOf (const juce::File& folder, const juce::String& fileName);
    // A file picked in the save dialog with its ending from the last full stop on replaced by the
    // preset extension (appended when the name has no full stop).
    static juce::File withPresetExtension (const juce::File& chosen);

    // The preset button's text: the name upper-cased and cut to 14 characters plus "..." when it has
    // 15 or more; "DEFAULT" for an empty name when defaultWhenEmpty is set.
    static juce::String label (const juce::String& name, bool defaultWhenEmpty);

    // Writes the state in the framework's default XML text form (declaration, CR LF line ends,
    // attribute lists wrapped at 60 columns). A failed write leaves an existing file as it was.
    static juce::Result write (const juce::ValueTree& state, const juce::File& file);
    // The state tree of a preset file; an invalid tree and the reason when the file cannot be read,
    // is not XML or its root is not rootType (compared ignoring case).
    static juce::ValueTree read (const juce::File& file, const juce::String& rootType, juce::String& error);
};
