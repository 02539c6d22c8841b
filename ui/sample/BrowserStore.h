#pragma once
#include <juce_core/juce_core.h>

// The sample browser's lists that outlive the window: the user's sample folders, the starred files and the
// recently loaded files, kept in "browser.xml" in Kelvo's application-data folder. Entries are compared as
// exact strings. Every change is saved at once; a failed save keeps the change in memory only.
class BrowserStore
{
public:
    juce::StringArray folders;   // in the order they were added
    juce::StringArray favorites; // in the order they were starred
    juce::StringArray recents;   // newest first, at most kMaxRecents once addRecent ran

    static constexpr int kMaxRecents = 30;

    static juce::File file();
    // Replaces the lists with the file's; a missing or malformed file leaves them empty.
    void load();
    // Writes the three lists through a temporary file that then replaces "browser.xml", so a reader never
    // sees half a file. False when it could not be written.
    bool save() const;
    void toggleFavorite (const juce::String& path);
    void addRecent (const juce::String& path);
};
