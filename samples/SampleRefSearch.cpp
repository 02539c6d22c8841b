// Finding a referenced file again: the accent-blind name key, the walk down a folder tree and direct
// resolution through the relative path, the absolute path and the recorded folder moves.
#include "samples/SampleRef.h"
#include "platform/SafeFiles.h"
#include <map>

namespace
{
// Accented lower-case letters and the base letter each one folds to.
struct AccentGroup
{
    juce::juce_wchar base;
    std::initializer_list<juce::juce_wchar> members;
};

const AccentGroup kAccentGroups[] = {
    { 'a', { 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x0101, 0x0103, 0x0105 } },
    { 'c', { 0x00E7, 0x0107, 0x0109, 0x010B, 0x010D } },
    { 'd', { 0x010F } },
    { 'e', { 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0113, 0x0115, 0x0117, 0x0119, 0x011B } },
    { 'g', { 0x011D, 0x011F, 0x0121, 0x0123 } },
    { 'h', { 0x0125 } },
    { 'i', { 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0129, 0x012B, 0x012D, 0x012F } },
    { 'j', { 0x0135 } },
    { 'k', { 0x0137 } },
    { 'l', { 0x013A, 0x013C, 0x013E } },
    { 'n', { 0x00F1, 0x0144, 0x0146, 0x0148 } },
    { 'o', { 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x014D, 0x014F, 0x0151 } },
    { 'r', { 0x0155, 0x0157, 0x0159 } },
    { 's', { 0x015B, 0x015D, 0x015F, 0x0161 } },
    { 't', { 0x0163, 0x0165 } },
    { 'u', { 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0169, 0x016B, 0x016D, 0x016F, 0x0171, 0x0173 } },
    { 'w', { 0x0175 } },
    { 'y', { 0x00FD, 0x00FF, 0x0177 } },
    { 'z', { 0x017A, 0x017C, 0x017E } },
};

const std::map<juce::juce_wchar, juce::juce_wchar>& accentTable()
{
    static const auto table = []
    {
        std::map<juce::juce_wchar, juce::juce_wchar> t;
        for (const auto& group : kAccentGroups)
            for (auto member : group.members)
                t[member] = group.base;
        return t;
    }();
    return table;
}

constexpr juce::juce_wchar kCombiningMarksFirst = 0x0300, kCombiningMarksLast = 0x036F;

// Lower-cases the Latin, Greek and Cyrillic letters by fixed rules, so that a key never depends on the
// process locale (the C library's lower-casing knows only ASCII in the "C" locale).
juce::juce_wchar lowerCase (juce::juce_wchar c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c < 0xC0)
        return c;
    if ((c >= 0x00C0 && c <= 0x00DE && c != 0x00D7)    // Latin-1 capitals
        || (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) // Greek capitals
        || (c >= 0x0410 && c <= 0x042F))               // basic Cyrillic capitals
        return c + 32;
    if (c >= 0x0400 && c <= 0x040F)
        return c + 80;
    if (c == 0x0130)
        return 'i';
    if (c == 0x0178)
        return 0x00FF;
    // Latin Extended-A pairs capitals and small letters; the pairing shifts parity twice.
    if ((c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177))
        return (c % 2 == 0) ? c + 1 : c;
    if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E))
        return (c % 2 == 1) ? c + 1 : c;
    return c;
}

// Names made only of these characters are probed directly and never looked for accent-blind.
bool isPlainName (const juce::String& name)
{
    return name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._-()[]#&+,'!~@$%^=;");
}

// The entry of a folder with this exact name. Built from the text, so that a name such as "~x" can
// never stand for some other folder.
juce::File childOf (const juce::File& folder, const juce::String& name)
{
    auto parent = folder.getFullPathName();
    while (parent.endsWithChar ('/'))
        parent = parent.dropLastCharacters (1);
    return juce::File (parent + "/" + name);
}

bool isDotComponent (const juce::String& c) { return c == "." || c == ".."; }

// A stored path that begins with "~" or "/": the folder it starts from and the rest of it.
bool splitRooted (const juce::String& path, juce::File& root, juce::String& rest)
{
    if (path.startsWithChar ('~'))
    {
        root = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        rest = path.substring (1);
        return true;
    }
    if (path.startsWithChar ('/'))
    {
        root = juce::File ("/");
        rest = path;
        return true;
    }
    return false;
}

// The file a rooted path names, followed name by name; an empty file when it passes through "." or "..".
juce::File exactPath (const juce::File& root, const juce::StringArray& parts)
{
    if (parts.contains (".") || parts.contains (".."))
        return {};
    auto file = root;
    for (const auto& part : parts)
        file = childOf (file, part);
    return file;
}

juce::StringArray splitKeepingEmpty (const juce::String& text)
{
    juce::StringArray parts;
    int start = 0;
    for (;;)
    {
        const int slash = text.indexOfChar (start, '/');
        if (slash < 0)
        {
            parts.add (text.substring (start));
            return parts;
        }
        parts.add (text.substring (start, slash));
        start = slash + 1;
    }
}
} // namespace

juce::String SampleRef::foldKey (const juce::String& name)
{
    const auto& table = accentTable();
    juce::String key;
    key.preallocateBytes (name.getNumBytesAsUTF8());
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        auto c = lowerCase (p.getAndAdvance());
        if (c >= kCombiningMarksFirst && c <= kCombiningMarksLast)
            continue;
        if (const auto found = table.find (c); found != table.end())
            c = found->second;
        key += juce::String::charToString (c);
    }
    return key;
}

juce::File SampleRef::walk (juce::File root, const juce::StringArray& parts, int start)
{
    if (root.getFullPathName().isEmpty())
        return {}; // no folder to start from; never the file system's root

    auto current = root;
    for (int i = std::max (0, start); i < parts.size(); ++i)
    {
        const auto& part = parts[i];
        if (isDotComponent (part))
            return {};
        if (part.isEmpty())
            continue; // names the folder itself

        const auto child = childOf (current, part);
        if (child.exists())
        {
            current = child;
            continue;
        }
        if (isPlainName (part))
            return {};

        const auto key = foldKey (part);
        juce::File match;
        for (const auto& entry :
             juce::RangedDirectoryIterator (current, false, "*", juce::File::findFilesAndDirectories))
        {
            if (foldKey (entry.getFile().getFileName()) == key)
            {
                match = entry.getFile();
                break;
            }
        }
        if (match == juce::File())
            return {};
        current = match;
    }
    return current;
}

juce::File SampleRef::resolveDirect (const juce::File& base, const juce::Array<Mapping>& moves) const
{
    if (rel.isNotEmpty())
    {
        const auto found = walk (base, components (rel), 0);
        if (platform::isRegularFile (found))
            return found;
    }

    // The absolute path is followed name by name, never through "." or "..": a stored path must not
    // lead anywhere its names do not spell out.
    juce::File root;
    juce::String rest;
    if (splitRooted (path, root, rest))
    {
        const auto parts = components (rest);
        const auto file = exactPath (root, parts);
        if (! parts.isEmpty() && platform::isRegularFile (file))
            return file;
    }

    const auto normalisedPath = normalised (path);
    for (const auto& move : moves)
    {
        juce::File to;
        juce::String toRest;
        if (move.from.isEmpty() || ! splitRooted (move.to, to, toRest))
            continue;
        if (! normalisedPath.startsWithIgnoreCase (move.from + "/"))
            continue;

        const auto toFolder = exactPath (to, components (toRest));
        if (toFolder == juce::File())
            continue;
        const auto found = walk (toFolder, splitKeepingEmpty (normalisedPath.substring (move.from.length())), 0);
        if (found.getFullPathName().isNotEmpty() && platform::isRegularFile (found) &&
            (size <= 0 || found.getSize() == size))
            return found;
    }
    return {};
}
