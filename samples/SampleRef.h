#pragma once
#include <juce_core/juce_core.h>

namespace juce
{
class ValueTree;
}

// Names the sound of one slot: a sample file (absolute path, path below the presets folder, byte size,
// crop window) or a synthesized sound's recipe text. The three ways of naming a file let it be found
// again after the presets folder, a sample folder or a whole disk has moved.
struct SampleRef
{
    juce::String path;
    juce::String rel;     // below the presets folder, "/"-separated; empty outside it
    juce::int64 size = 0; // bytes; 0 when unknown
    double crop = -1.0;   // start of the 30-second window in seconds; negative: no crop
    juce::String recipe;  // non-empty: a synthesized sound without a file

    // One folder move the user confirmed: files below `from` are looked for below `to`.
    struct Mapping
    {
        juce::String from; // absolute, "/"-separated
        juce::String to;   // used only when it begins with "~" or "/"
    };

    bool isEmpty() const { return path.isEmpty() && rel.isEmpty() && recipe.isEmpty(); }

    static SampleRef fromFile (const juce::File& file, const juce::File& base, double crop);
    static bool sameSound (const SampleRef& a, const SampleRef& b);

    // The recipe's name, else the file name without its extension, with " @m:ss" for a crop.
    juce::String displayName() const;
    // The last component of rel, else of path.
    juce::String fileName() const;

    // Stored paths may come from Windows: drive and network paths get "/" separators; trailing "/" go.
    static juce::String normalised (const juce::String& text);
    // The non-blank components of a stored path, without a drive such as "C:".
    static juce::StringArray components (const juce::String& path);
    // Accent- and case-blind key of a file or folder name; independent of the process locale.
    static juce::String foldKey (const juce::String& name);
    // Follows the components from root, matching a missing name with accents accent-blind. An empty
    // file when a component is "." or ".." or cannot be found.
    static juce::File walk (juce::File root, const juce::StringArray& components, int start);
    // Finds the file through rel below base, the absolute path, then the recorded moves; never
    // searches the disk. Only regular files are returned; an empty file when nothing is found.
    juce::File resolveDirect (const juce::File& base, const juce::Array<Mapping>& moves) const;

    // Sets the five sample keys of `slot` (0 to 7) on a state tree, empty ones included.
    void writeTo (juce::ValueTree& tree, int slot) const;
};
