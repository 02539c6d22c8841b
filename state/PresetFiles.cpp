/*
 * Maps preset names to files in one folder and carries state trees to and from those files as XML
 * text. Both isPlainName() and fileFor() rest on the check in nameProblem(), so an unfit name
 * yields an empty file instead of a path outside the folder. Reading and writing give the reason
 * for a failure as text that can be shown.
 */
#include "state/PresetFiles.h"
#include "samples/SampleBank.h"
#include "platform/ReplacingFile.h"
#include "platform/SafeFiles.h"
#include "platform/SafeXml.h"
#include "state/StateXml.h"

juce::File PresetFiles::folder()
{
    const auto presets = SampleBank::presetsFolder();
    if (! presets.isDirectory())
        presets.createDirectory();
    return presets;
}

// Walks both paths in step and decides at the first difference. Within one folder "kick.kelvo"
// comes before "Kick2.kelvo", because '.' sorts before '2'.
bool PresetFiles::listsBefore (const juce::File& a, const juce::File& b)
{
    auto p = a.getFullPathName().getCharPointer();
    auto q = b.getFullPathName().getCharPointer();
    for (;;)
    {
        const auto x = juce::CharacterFunctions::toUpperCase (p.getAndAdvance());
        const auto y = juce::CharacterFunctions::toUpperCase (q.getAndAdvance());
        if (x != y)
            return x < y; // the end of the shorter path (0) sorts first
        // Both paths ended together. A strict order must answer false for equals, and returning
        // here keeps the pointers from running past the terminators.
        if (x == 0)
            return false;
    }
}

juce::Array<juce::File> PresetFiles::list (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kExtension,
                                        juce::File::FollowSymlinks::no);
    // Paths equal but for case (possible on case-sensitive disks) keep a fixed order as well.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               {
                   if (listsBefore (a, b))
                       return true;
                   // Decides only ties: the comparison with case puts "A.kelvo" before "a.kelvo".
                   return ! listsBefore (b, a) && a.getFullPathName() < b.getFullPathName();
               });
    return files;
}

// Only the last ending goes, so "a.b.kelvo" is named "a.b".
juce::String PresetFiles::nameOf (const juce::File& file) { return file.getFileNameWithoutExtension(); }

juce::String PresetFiles::nameProblem (const juce::String& name)
{
    // Both slashes are refused on every platform, not just the local separator.
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return "\"" + name + "\" is not a preset name (no path separators, not . or ..)";
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 0x20 || c == 0x7f)
            return "a preset name holds no line breaks or other control characters";
    }
    // The extension takes 6 bytes, which leaves 249. Bytes count here, not characters: 125 letters
    // of two bytes each make 250 and are too long.
    const auto longest = kMaxFileNameBytes - (int) std::strlen (kExtension);
    if ((int) name.getNumBytesAsUTF8() > longest)
        return "\"" + name + "\" is too long for a preset name (" + juce::String (longest) + " bytes at most)";
    return {};
}

bool PresetFiles::isPlainName (const juce::String& name) { return nameProblem (name).isEmpty(); }

juce::File PresetFiles::childOf (const juce::File& folder, const juce::String& fileName)
{
    // Joined as text behind the folder's full path, so a leading '~' in the name is never the
    // first character File sees.
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

juce::File PresetFiles::fileFor (const juce::File& folder, const juce::String& name)
{
    return isPlainName (name) ? childOf (folder, name + kExtension) : juce::File();
}

juce::File PresetFiles::withPresetExtension (const juce::File& chosen)
{
    const auto name = chosen.getFileName();
    // Whatever follows the last full stop is taken for an ending: "Kick" becomes "Kick.kelvo", and
    // "Kick 1.2" becomes "Kick 1.kelvo".
    const int dot = name.lastIndexOfChar ('.');
    return childOf (chosen.getParentDirectory(), (dot >= 0 ? name.substring (0, dot) : name) + kExtension);
}

juce::String PresetFiles::label (const juce::String& name, bool defaultWhenEmpty)
{
    if (name.isEmpty())
        return defaultWhenEmpty ? "DEFAULT" : juce::String();
    const auto upper = name.toUpperCase();
    return upper.length() > kLabelMaxChars ? upper.substring (0, kLabelMaxChars) + "..." : upper;
}

juce::Result PresetFiles::write (const juce::ValueTree& state, const juce::File& file)
{
    if (! state.isValid())
        return juce::Result::fail ("the state cannot be written as XML");
    // The whole text is built in memory first, so the file is replaced in one call with its full
    // content.
    juce::MemoryOutputStream text;
    stateXml::write (state, text);
    juce::String error;
    // Any status other than committed counts as a failure.
    if (platform::replaceFileWith (file, text.getData(), text.getDataSize(), error) !=
        platform::ReplacingFile::Status::committed)
        return juce::Result::fail (error);
    return juce::Result::ok();
}

juce::ValueTree PresetFiles::read (const juce::File& file, const juce::String& rootType, juce::String& error)
{
    juce::String text;
    platform::FileRead read;
    if (! platform::readWholeTextFile (file, text, platform::kMaxDocumentBytes, &read))
    {
        // A missing file gets a message of its own; the other read failures are worded by
        // describeRead().
        error = read == platform::FileRead::missing ? "no preset file " + file.getFullPathName()
                                                    : platform::describeRead (read, file, platform::kMaxDocumentBytes);
        return {};
    }
    juce::String why;
    const auto xml = platform::parseXml (text, why);
    if (xml == nullptr)
    {
        error = file.getFullPathName() + " " + why;
        return {};
    }
    if (! xml->getTagName().equalsIgnoreCase (rootType))
    {
        error = file.getFullPathName() + " holds <" + xml->getTagName() + ">, not <" + rootType + ">";
        return {};
    }
    // The tree takes its type from the tag as the file spells it, which may differ from rootType
    // in case.
    return juce::ValueTree::fromXml (*xml);
}
