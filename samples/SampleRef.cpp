/*
 * Builds sample references from files, compares them and derives their labels. Stored paths pass
 * through normalised and then components, whose last part becomes the file name and, without its
 * extension, the label. A recipe is consulted before the file fields, both in comparing and in
 * naming.
 */
#include "samples/SampleRef.h"
#include "platform/TextSplit.h"
#include <cmath>

SampleRef SampleRef::fromFile (const juce::File& file, const juce::File& base, double crop)
{
    SampleRef ref;
    ref.path = file.getFullPathName();
    ref.size = ref.path.isEmpty() ? 0 : std::max<juce::int64> (0, file.getSize());
    ref.crop = crop;
    if (base != juce::File() && file.isAChildOf (base))
        ref.rel = file.getRelativePathFrom (base).replaceCharacter ('\\', '/');
    return ref;
}

bool SampleRef::sameSound (const SampleRef& a, const SampleRef& b)
{
    if (a.recipe.isNotEmpty() || b.recipe.isNotEmpty())
        return a.recipe == b.recipe;

    const bool sameFile = (a.rel.isNotEmpty() && b.rel.isNotEmpty()) ? a.rel == b.rel : a.path == b.path;
    return sameFile && std::abs (a.crop - b.crop) < 0.001;
}

juce::String SampleRef::displayName() const
{
    if (recipe.isNotEmpty())
    {
        juce::StringArray lines;
        lines.addLines (recipe);
        for (const auto& line : lines)
            if (line.startsWith ("name="))
                return line.fromFirstOccurrenceOf ("=", false, false).trim();
    }

    auto name = fileName();
    if (name.containsChar ('.'))
        name = name.upToLastOccurrenceOf (".", false, false);

    // The negated comparison also catches NaN, which fails every ordering test.
    if (! (crop >= 0.0) || ! std::isfinite (crop))
        return name;

    // Whole seconds as minutes and two-digit seconds: 75.9 s shows as @1:15.
    constexpr double kLongestShown = 1.0e12;
    // Capped before the cast, because converting a double beyond the 64-bit range is undefined.
    const auto whole = (juce::int64) std::trunc (std::min (crop, kLongestShown));
    return name + " @" + juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String SampleRef::fileName() const
{
    const auto parts = components (rel.isNotEmpty() ? rel : path);
    return parts.isEmpty() ? juce::String() : parts[parts.size() - 1];
}

juce::String SampleRef::normalised (const juce::String& text)
{
    auto result = text;
    // A backslash is a separator only in a Windows drive or network path; elsewhere it is part of a name.
    if ((result.length() >= 2 && result[1] == ':') || result.startsWith ("\\\\"))
        result = result.replaceCharacter ('\\', '/');
    while (result.endsWithChar ('/'))
        result = result.dropLastCharacters (1);
    return result;
}

// The root is lost: "C:\Kits\Snare.wav" and "/Kits/Snare.wav" both give Kits and Snare.wav, so a
// caller that needs it must keep it separately.
juce::StringArray SampleRef::components (const juce::String& path)
{
    auto parts = platform::splitAtByte (normalised (path), '/');
    for (int i = parts.size(); --i >= 0;)
        if (parts[i].trim().isEmpty())
            parts.remove (i);

    if (! parts.isEmpty() && parts[0].length() == 2 && parts[0][1] == ':')
        parts.remove (0);
    return parts;
}
