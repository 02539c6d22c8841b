/*
 * Builds the sample browser's rows for favorites, user imports or a folder below a root, and steps
 * through a list of sound files. list() picks the source; folder rows come straight from disk,
 * while the other two start from stored paths and mark files that are gone. Stored paths go
 * through isAbsoluteForm() before a juce::File is made from them, as juce::File expects absolute
 * paths. Apart from the sound file patterns, built once on first use, nothing is kept between
 * calls.
 */
#include "ui/sample/BrowserListing.h"

#include <algorithm>
#include <juce_audio_formats/juce_audio_formats.h>

#include "samples/SampleBank.h"

namespace
{
BrowserRow fileRow (const juce::File& file)
{
    BrowserRow row;
    row.name = file.getFileNameWithoutExtension();
    row.path = file.getFullPathName();
    return row;
}

// Lists direct sub-folders only, without hidden ones, in the order of compareNames().
std::vector<BrowserRow> folderRows (const juce::File& folder)
{
    auto folders = folder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no);
    folders.removeIf ([] (const juce::File& f) { return f.isHidden(); });
    std::sort (folders.begin(), folders.end(),
               [] (const juce::File& a, const juce::File& b)
               { return BrowserListing::compareNames (a.getFileName(), b.getFileName()) < 0; });

    std::vector<BrowserRow> rows;
    rows.reserve ((size_t) folders.size());
    for (const auto& sub : folders)
    {
        BrowserRow row;
        row.isFolder = true;
        row.name = sub.getFileName();
        row.path = sub.getFullPathName();
        rows.push_back (row);
    }
    return rows;
}

// User Imports: the sample library's newest distinct files over all slots.
std::vector<BrowserRow> userImportRows()
{
    const auto library = SampleBank::readLibrary();
    // Pairs of time added and path, gathered over all slots before sorting, so that the newest
    // come first whichever slot holds them.
    std::vector<std::pair<juce::int64, juce::String>> added;
    // times may be shorter than entries. An entry without a time counts as 0 and so falls behind
    // those with a positive one.
    for (int slot = 0; slot < 8; ++slot)
        for (int i = 0; i < library.entries[slot].size(); ++i)
            added.emplace_back (i < library.times[slot].size() ? library.times[slot][i] : (juce::int64) 0,
                                library.entries[slot][i].path);
    // Stable, so entries with equal times keep their slot and list order and the rows do not
    // shuffle between calls.
    std::stable_sort (added.begin(), added.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });

    std::vector<BrowserRow> rows;
    juce::StringArray taken;
    for (const auto& entry : added)
    {
        // Counts accepted rows, so skipped duplicates do not use up the limit.
        if ((int) rows.size() >= BrowserListing::kMostUserImports)
            break;
        const auto& path = entry.second;
        // The list runs newest first, so a path held by several slots keeps its latest place:
        // added at 100 and again at 200, it appears once, at 200.
        if (! BrowserListing::isAbsoluteForm (path) || taken.contains (path))
            continue;
        taken.add (path);
        rows.push_back (BrowserListing::fileRowWithFolder (path));
    }
    return rows;
}
} // namespace

BrowserListing::Result BrowserListing::list (const Request& request)
{
    Result result;
    if (request.place == favorites)
    {
        // Keeps the order of the request. A favorite whose file is gone still gets a row, marked
        // missing.
        for (const auto& path : request.paths)
            if (isAbsoluteForm (path))
                result.rows.push_back (fileRowWithFolder (path));
        return result;
    }
    if (request.place == userImports)
    {
        result.rows = userImportRows();
        return result;
    }

    // Walks down one crumb at a time: root /Samples with crumbs Drums and Kicks gives
    // /Samples/Drums/Kicks.
    auto folder = request.root;
    for (const auto& crumb : request.crumbs)
        folder = folder.getChildFile (crumb);

    if (request.root != juce::File() && folder.isDirectory())
    {
        // Folders come before files, each group sorted by itself.
        result.rows = folderRows (folder);
        for (const auto& file : soundFilesIn (folder))
            result.rows.push_back (fileRow (file));
    }
    else
    {
        // A sub-folder gone from an existing root is only an empty list; a root gone is a drive unplugged.
        result.offline = request.root == juce::File() || ! request.root.isDirectory();
    }
    return result;
}

// Gives one answer per path in the order given, bad paths included, so results can be matched to
// folders by index.
std::vector<bool> BrowserListing::checkFolders (const juce::StringArray& folders)
{
    std::vector<bool> online;
    online.reserve ((size_t) folders.size());
    for (const auto& path : folders)
        online.push_back (isAbsoluteForm (path) && juce::File (path).isDirectory());
    return online;
}

juce::Array<juce::File> BrowserListing::soundFilesIn (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return {};
    // Every file is listed and matched here, so that "KICK.WAV" counts as much as "kick.wav".
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    // Filtered before sorting, so only names that will be shown are compared.
    files.removeIf ([] (const juce::File& f) { return f.isHidden() || ! isSoundFileName (f.getFileName()); });
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return compareNames (a.getFileName(), b.getFileName()) < 0; });
    return files;
}

// Gives the file direction steps away from current, wrapping at both ends. If current is not in
// the list, a forward step starts at the first file and any other at the last; an empty list gives
// an empty File.
juce::File BrowserListing::stepFrom (const juce::Array<juce::File>& files, const juce::File& current, int direction)
{
    const int n = files.size();
    if (n == 0)
        return {};
    int position = -1;
    for (int i = 0; i < n && position < 0; ++i)
        if (files[i].getFullPathName().equalsIgnoreCase (current.getFullPathName()))
            position = i;
    if (position < 0)
        return direction > 0 ? files.getFirst() : files.getLast();
    // The remainder of a negative number is negative in C++, hence the added n: from position 0 of
    // 4, a step of -1 gives -1, then 3, the last file.
    return files[((position + direction) % n + n) % n];
}

// Built once, on the first call, since registering the formats each time would be wasted work.
// Patterns are joined by semicolons, which isSoundFileName() splits on.
const juce::String& BrowserListing::soundWildcard()
{
    static const juce::String wildcard = []
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return formats.getWildcardForAllFormats() + ";*.kvdrum";
    }();
    return wildcard;
}

bool BrowserListing::isSoundFileName (const juce::String& fileName)
{
    static const juce::StringArray patterns = []
    {
        juce::StringArray list;
        list.addTokens (soundWildcard().toLowerCase(), ";,", "");
        // A blank left after a separator would become part of the pattern and stop it from
        // matching.
        list.trim();
        list.removeEmptyStrings();
        return list;
    }();
    const auto name = fileName.toLowerCase();
    return std::any_of (patterns.begin(), patterns.end(),
                        [&name] (const juce::String& pattern) { return name.matchesWildcard (pattern, false); });
}

// Negative, zero or positive, as a sort needs. Numbers inside names compare by value, so "Kick 2"
// comes before "Kick 10", and case is ignored.
int BrowserListing::compareNames (const juce::String& a, const juce::String& b) { return a.compareNatural (b, false); }

// Looks at the first character only, never at the disk. "~" counts because juce::File expands it
// to the home folder.
bool BrowserListing::isAbsoluteForm (const juce::String& path)
{
    return path.startsWith ("~") || path.startsWith ("/");
}

// Expects a path that passed isAbsoluteForm(), as both callers ensure. The path is stored as
// given, not expanded: "~/Kits/kick.wav" keeps its "~", with the name "kick" and the sub "/Kits".
// missing is also true when a folder stands at that path.
BrowserRow BrowserListing::fileRowWithFolder (const juce::String& path)
{
    const juce::File file (path);
    BrowserRow row;
    row.name = file.getFileNameWithoutExtension();
    row.path = path;
    row.sub = "/" + file.getParentDirectory().getFileName();
    row.missing = ! file.existsAsFile();
    return row;
}
