#pragma once
#include <functional>
#include <vector>
#include <juce_core/juce_core.h>

// One entry of the sample browser's list.
struct BrowserRow
{
    bool isFolder = false;
    juce::String name; // a folder's name, or a file's name without its extension
    juce::String path; // absolute
    juce::String sub;  // for a file listed outside its folder: "/" and the parent folder's name
    bool missing = false;
};

// The file-system side of the sample browser and of sample stepping. Every function here touches the disk and
// runs on a background job; the browser hands in copies of what it needs and takes the results back on the
// message thread.
struct BrowserListing
{
    // The places of the browser, and the first user folder's place.
    enum Place
    {
        factory = 0,
        favorites = 1,
        userImports = 3,
        firstUserFolder = 4
    };

    static constexpr int kMostUserImports = 50;

    struct Request
    {
        int place = factory;
        juce::File root; // the place's root folder; none for Favorites and User Imports
        juce::StringArray crumbs;
        juce::StringArray paths; // the favorites, for Favorites
    };

    struct Result
    {
        std::vector<BrowserRow> rows;
        bool offline = false; // the place's root folder does not exist
    };

    static Result list (const Request& request);

    // Per folder path: true when it names an existing directory.
    static std::vector<bool> checkFolders (const juce::StringArray& folders);

    // The audio and recipe files of a folder, hidden ones and sub-folders left out, in natural order.
    static juce::Array<juce::File> soundFilesIn (const juce::File& folder);
    // The file a step in a direction (-1 or +1) reaches from the current one, wrapping at either end; from a file
    // not in the list, +1 reaches the first and -1 the last. None when the list is empty.
    static juce::File stepFrom (const juce::Array<juce::File>& files, const juce::File& current, int direction);
    // Audio files of every basic format and recipe files, as wildcards separated by ";".
    static const juce::String& soundWildcard();
    // Whether a file name matches the sound wildcard; extensions count in any letter case.
    static bool isSoundFileName (const juce::String& fileName);
    // Natural order of two names, ignoring case: negative when a sorts first.
    static int compareNames (const juce::String& a, const juce::String& b);

    // A stored path that names a file directly: absolute, or below the home folder.
    static bool isAbsoluteForm (const juce::String& path);
    // A row for a file listed outside its folder.
    static BrowserRow fileRowWithFolder (const juce::String& path);
};

// Starts a background job; the browser and the editor's stepping go through one, which tests may replace.
using JobLauncher = std::function<void (std::function<void()> job)>;
