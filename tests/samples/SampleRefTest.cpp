/*
 * Pins down how a SampleRef treats paths, names and equality, mostly through tables of inputs and
 * expected results. A reference points to a file by absolute path and by a rel path, or carries a
 * recipe text instead, and the tests show which of these wins. A crop of zero or more marks a
 * position in seconds, and -1 means none. Only the last test touches the disk.
 */
#include <gtest/gtest.h>
#include "samples/SampleRef.h"
#include "support/Utf8.h"

namespace
{
using kelvotest::utf8;

// Leaves recipe and size at their defaults, so the result stands for a file and not for a recipe.
SampleRef fileRef (const char* path, const char* rel, double crop = -1.0)
{
    SampleRef r;
    r.path = path;
    r.rel = rel;
    r.crop = crop;
    return r;
}
} // namespace

TEST (SampleRefPaths, NormalisedTurnsOnlyWindowsSeparatorsAndDropsTrailingSlashes)
{
    // Backslashes are turned when the path starts with a drive or a double backslash. In
    // "/Users/a/b\c.wav" the backslash is a legal character of the file name and has to stay.
    // Dropping the trailing slashes reduces "/" to an empty string.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "C:\\Samples\\Drums\\kick.wav", "C:/Samples/Drums/kick.wav" },
        { "\\\\server\\share\\kick.wav", "//server/share/kick.wav" },
        { "/Users/a/b\\c.wav", "/Users/a/b\\c.wav" },
        { "/Samples///", "/Samples" },
        { "/", "" },
        { "", "" },
        { "D:\\", "D:" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SampleRef::normalised (c.in), c.out) << c.in;
}

TEST (SampleRefPaths, ComponentsKeepNonBlankPartsWithoutTheDrive)
{
    // A part made of a single space counts as blank, and ".." is kept as an ordinary part rather
    // than resolved.
    const struct
    {
        const char* in;
        juce::StringArray out;
    } cases[] = {
        { "C:\\Samples\\Drums\\kick.wav", { "Samples", "Drums", "kick.wav" } },
        { "/a//b/ /c.wav", { "a", "b", "c.wav" } },
        { "Factory Sounds/Kick/k.wav", { "Factory Sounds", "Kick", "k.wav" } },
        { "/x/../y", { "x", "..", "y" } },
        { "", {} },
        { "/", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SampleRef::components (c.in), c.out) << c.in;
}

TEST (SampleRefPaths, FoldKeyIsAccentAndCaseBlind)
{
    // Some literals are split because a hex escape takes in as many hex digits as follow: without
    // the break, the "e" after \xa9 and the "B" after \x85 would become part of the escape.
    const struct
    {
        juce::String in, out;
    } cases[] = {
        { utf8 ("cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
                "e"),
          "creme brulee" },
        { utf8 ("e\xcc\x81"), "e" }, // e + combining acute
        { "Kick", "kick" },
        { utf8 ("\xc5\x82"), utf8 ("\xc5\x82") }, // l with stroke is not folded
        { utf8 ("CR\xc3\x88ME"), "creme" },       // capital E grave lowers, then folds
        { utf8 ("\xc5\xbd\xc3\x85"
                "B"),
          "zab" },                                // Latin Extended-A and Latin-1 capitals
        { utf8 ("\xc4\xb0stanbul"), "istanbul" }, // dotted capital I
        { utf8 ("\xd0\x9a\xd0\x98\xd0\x9a"), utf8 ("\xd0\xba\xd0\xb8\xd0\xba") }, // Cyrillic
    };
    for (const auto& c : cases)
        EXPECT_EQ (SampleRef::foldKey (c.in), c.out) << c.in;
}

TEST (SampleRefNames, DisplayNameAndFileName)
{
    SampleRef recipe;
    // The first line starting with "name=" wins and its value is trimmed, so "Other" is ignored.
    recipe.recipe = "kvdrum 3\nkind=kick\nname=   Deep Kick  \nname=Other\n";
    EXPECT_EQ (recipe.displayName(), "Deep Kick");

    SampleRef nameless;
    // The leading space and capital keep this line from counting as a name, and the result is
    // empty rather than a fallback.
    nameless.recipe = "kvdrum 3\nkind=kick\n Name=x\n";
    EXPECT_EQ (nameless.displayName(), "");

    // A rel path takes precedence over path for both names. Just the last extension is cut, and
    // only from the display name. The crop is shown in whole minutes and seconds, rounded down:
    // 75.9 becomes 75 seconds, hence 1:15.
    const struct
    {
        SampleRef ref;
        const char* display;
        const char* file;
    } cases[] = {
        { fileRef ("/a/loop.take2.wav", ""), "loop.take2", "loop.take2.wav" },
        { fileRef ("/a/loop.take2.wav", "", 75.9), "loop.take2 @1:15", "loop.take2.wav" },
        { fileRef ("/a/x.wav", "", 0.0), "x @0:00", "x.wav" },
        { fileRef ("/a/x.wav", "", 605.0), "x @10:05", "x.wav" },
        { fileRef ("/old/path.wav", "Kits/new.aif"), "new", "new.aif" },
        { fileRef ("C:\\Kits\\snare", ""), "snare", "snare" },
        { fileRef ("", ""), "", "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.ref.displayName(), c.display) << c.ref.path;
        EXPECT_EQ (c.ref.fileName(), c.file) << c.ref.path;
    }
}

TEST (SampleRefEquality, SameSoundRules)
{
    // Shares path and rel with the file it is compared to, so the recipe alone makes the two
    // differ.
    SampleRef withRecipe = fileRef ("/a.wav", "a.wav");
    withRecipe.recipe = "kvdrum 3\nkind=fm\n";
    const struct
    {
        const char* what;
        SampleRef a, b;
        bool same;
    } cases[] = {
        { "equal rel, crops 0.5 ms apart", fileRef ("/x/a.wav", "a.wav", 10.0), fileRef ("/y/a.wav", "a.wav", 10.0005),
          true },
        { "equal rel, crops 2 ms apart", fileRef ("/x/a.wav", "a.wav", 10.0), fileRef ("/x/a.wav", "a.wav", 10.002),
          false },
        { "one rel empty compares paths", fileRef ("/x/a.wav", "a.wav"), fileRef ("/x/a.wav", ""), true },
        { "paths differ in case", fileRef ("/x/A.wav", ""), fileRef ("/x/a.wav", ""), false },
        { "recipe against file", withRecipe, fileRef ("/a.wav", "a.wav"), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (SampleRef::sameSound (c.a, c.b), c.same) << c.what;
        // Swapping the arguments must not change the answer, which matters where just one side has
        // a rel path.
        EXPECT_EQ (SampleRef::sameSound (c.b, c.a), c.same) << c.what;
    }
}

TEST (SampleRefEquality, FromFileRecordsPathSizeRelAndCrop)
{
    // createTempFile only picks an unused name. The folder comes into being when the parent of the
    // inner file is created below.
    const auto base = juce::File::createTempFile ("base");
    const auto inside = base.getChildFile ("Kits").getChildFile ("k.wav");
    inside.getParentDirectory().createDirectory();
    inside.replaceWithText ("12345");

    const auto ref = SampleRef::fromFile (inside, base, 12.5);
    EXPECT_EQ (ref.path, inside.getFullPathName());
    EXPECT_EQ (ref.rel, "Kits/k.wav");
    EXPECT_EQ (ref.size, 5);
    EXPECT_EQ (ref.crop, 12.5);
    EXPECT_TRUE (ref.recipe.isEmpty());

    // The file lies beside base and not under it, so there is no rel path, and a missing file is
    // recorded with size 0 instead of failing.
    const auto outside = SampleRef::fromFile (base.getSiblingFile ("missing.wav"), base, -1.0);
    EXPECT_TRUE (outside.rel.isEmpty());
    EXPECT_EQ (outside.size, 0);
    base.deleteRecursively();
}
