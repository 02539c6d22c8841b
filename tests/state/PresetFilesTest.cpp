/*
 * Checks how preset names turn into file names and labels, and how a state tree goes to a preset
 * file and comes back. The PresetFilesTest cases work on real files in a sandboxed documents
 * folder, which is cleared around every case, while the PresetFileNames cases need no fixture
 * because they compare only paths and strings. Most tests are a table of inputs and expected
 * results walked by one loop, whose messages name the failing entry.
 */
#include <gtest/gtest.h>

#include "state/PresetFiles.h"
#include "support/Sandbox.h"

namespace
{
class PresetFilesTest : public ::testing::Test
{
protected:
    // Clearing before as well as after matters when an earlier run was aborted: files left behind
    // would show up in the listings and break the check that the folder does not exist yet.
    void SetUp() override { kelvotest::Sandbox::clearHome(); }
    void TearDown() override { kelvotest::Sandbox::clearHome(); }

    // The content is a bare root element, enough to tell later whether a file was overwritten. A
    // file already there under that name has its text replaced.
    juce::File touch (const juce::File& folder, const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText ("<Parameters/>");
        return file;
    }
};
} // namespace

TEST_F (PresetFilesTest, FolderIsCreatedInDocuments)
{
    const auto expected = kelvotest::Sandbox::documents().getChildFile ("Kelvo Presets");
    // Without this precondition the last check would prove nothing, since the folder might have
    // been there before folder() was called.
    ASSERT_FALSE (expected.exists());
    EXPECT_EQ (PresetFiles::folder(), expected);
    EXPECT_TRUE (expected.isDirectory());
}

TEST_F (PresetFilesTest, ListsOnlyPresetFilesDirectlyInTheFolderIgnoringCase)
{
    // The call also creates the folder, so the files below have somewhere to go.
    const auto folder = PresetFiles::folder();
    // The last two names must be left out: one has another extension, the other holds the preset
    // extension but does not end in it.
    for (const char* name : { "b.kelvo", "A.kelvo", "c.kelvo", "_x.kelvo", "notes.txt", "c.kelvo.bak" })
        touch (folder, name);
    folder.getChildFile ("Factory Sounds").createDirectory();
    folder.getChildFile ("Synthesized").createDirectory();
    // A preset one level down shows that the listing does not descend into subfolders.
    touch (folder.getChildFile ("Synthesized"), "deep.kelvo");
    // A directory whose name ends like a preset must not be taken for one.
    folder.getChildFile ("folder.kelvo").createDirectory();

    // Names are joined in the order list() returns them, so one comparison covers both the
    // selection and the sorting.
    juce::StringArray names;
    for (const auto& file : PresetFiles::list (folder))
        names.add (PresetFiles::nameOf (file));
    // '_' (0x5f) sorts after the upper-cased letters, as it would not among lower-case ones.
    EXPECT_EQ (names.joinIntoString (","), "A,b,c,_x");
}

TEST (PresetFileNames, ListingOrderComparesUpperCasedCharacters)
{
    // Names that differ only in case are equal, so neither comes before the other, as a sort's
    // strict ordering requires. The extension takes part too: "a b.kelvo" precedes "a.kelvo"
    // because a space (0x20) is below a dot (0x2e). A name that is the start of another comes
    // first.
    const struct
    {
        const char* a;
        const char* b;
        bool before;
    } cases[] = {
        { "/p/a.kelvo", "/p/B.kelvo", true },
        { "/p/B.kelvo", "/p/a.kelvo", false },
        { "/p/ab.kelvo", "/p/AB.kelvo", false },
        { "/p/AB.kelvo", "/p/ab.kelvo", false },
        { "/p/a.kelvo", "/p/a b.kelvo", false },
        { "/p/a b.kelvo", "/p/a.kelvo", true },
        { "/p/x", "/p/x1", true },
        { "/p/é.kelvo", "/p/z.kelvo", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetFiles::listsBefore (juce::File (juce::CharPointer_UTF8 (c.a)),
                                             juce::File (juce::CharPointer_UTF8 (c.b))),
                   c.before)
            << c.a << " / " << c.b;
}

TEST (PresetFileNames, LabelIsUpperCasedAndCutAfterFourteenCharacters)
{
    // The limit counts characters, not bytes, and the dots come on top of it: fifteen characters
    // become the first fourteen plus "...", seventeen in all. The flag matters only for an empty
    // name. The cut does not trim, so the last entry keeps the space that was its fourteenth
    // character.
    const struct
    {
        const char* name;
        bool defaultWhenEmpty;
        const char* label;
    } cases[] = {
        { "", true, "DEFAULT" },
        { "", false, "" },
        { "deep house", false, "DEEP HOUSE" },
        { "fourteen chars", true, "FOURTEEN CHARS" },
        { "fifteen chars!!", true, "FIFTEEN CHARS!..." },
        { "a much longer preset name", false, "A MUCH LONGER ..." },
        { "beat \xe2\x80\x94 take 2\xe2\x99\xaa", false,
          "BEAT \xe2\x80\x94 TAKE 2\xe2\x99\xaa" }, // 14 characters, 18 bytes
        { "beat \xe2\x80\x94 take 2 \xe2\x99\xaa", false, "BEAT \xe2\x80\x94 TAKE 2 ..." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetFiles::label (juce::CharPointer_UTF8 (c.name), c.defaultWhenEmpty),
                   juce::String (juce::CharPointer_UTF8 (c.label)))
            << c.name;
}

TEST (PresetFileNames, SavedFileTakesThePresetExtension)
{
    // Only the part after the last dot is replaced, so "v1.2.final" keeps its "v1.2". A trailing
    // dot counts as an empty extension and does not double up. A tilde inside the path stays an
    // ordinary character.
    const struct
    {
        const char* chosen;
        const char* saved;
    } cases[] = {
        { "/p/Beat.kelvo", "/p/Beat.kelvo" },
        { "/p/Beat.txt", "/p/Beat.kelvo" },
        { "/p/Beat", "/p/Beat.kelvo" },
        { "/p/v1.2.final", "/p/v1.2.kelvo" },
        { "/p/Beat.", "/p/Beat.kelvo" },
        { "/p/~y.txt", "/p/~y.kelvo" },
        { "/p/~", "/p/~.kelvo" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetFiles::withPresetExtension (juce::File (c.chosen)).getFullPathName(), c.saved) << c.chosen;
}

TEST (PresetFileNames, OnlyPlainNamesNameAFileInTheFolder)
{
    // Dots are refused only when they are the whole name, so "a..b" and ".hidden" pass. "~/x"
    // fails for its slash, as "~" and "~x" are plain. Both kinds of slash are refused on every
    // platform.
    const struct
    {
        const char* name;
        bool plain;
    } cases[] = {
        { "Beat", true },       { "My Preset 2", true }, { ".hidden", true },      { "a..b", true },
        { "~x", true },         { "~", true },           { "~/x", false },         { "$HOME", true },
        { "", false },          { ".", false },          { "..", false },          { "../x", false },
        { "a/b", false },       { "a\\b", false },       { "/etc/passwd", false }, { "two\nlines", false },
        { "tab\there", false }, { "bell\a", false },     { "del\x7f", false },
    };
    const juce::File folder ("/p/Kelvo Presets");
    for (const auto& c : cases)
    {
        // Three functions must agree on each name: isPlainName accepts it, nameProblem has nothing
        // to say, and fileFor stays directly inside the folder. For a refused name fileFor must
        // give something whose parent is not the folder.
        EXPECT_EQ (PresetFiles::isPlainName (c.name), c.plain) << c.name;
        EXPECT_EQ (PresetFiles::nameProblem (c.name).isEmpty(), c.plain) << c.name;
        const auto file = PresetFiles::fileFor (folder, c.name);
        EXPECT_EQ (file.getParentDirectory() == folder, c.plain) << c.name;
        // The extension is appended here, not swapped in as for a chosen save path, so "a..b"
        // becomes "a..b.kelvo".
        if (c.plain)
            EXPECT_EQ (file.getFileName(), juce::String (c.name) + ".kelvo") << c.name;
    }

    // A file name holds 255 bytes, the extension's six among them; "\xc3\xa9" is two.
    const auto longest = juce::String::repeatedString ("x", 249);
    // 249 + 6 = 255 just fits, and one more character makes 256.
    EXPECT_TRUE (PresetFiles::isPlainName (longest));
    EXPECT_FALSE (PresetFiles::isPlainName (longest + "x"));
    // The limit is on UTF-8 bytes: 124 characters take 248 bytes and pass, while 125 take 250 and
    // fail, though both are far below 249 characters.
    EXPECT_TRUE (PresetFiles::isPlainName (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 124)));
    EXPECT_FALSE (PresetFiles::isPlainName (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 125)));
    EXPECT_EQ (PresetFiles::nameProblem (longest + "x"),
               "\"" + longest + "x\" is too long for a preset name (249 bytes at most)");
    // Unlike the other two messages, this one does not quote the name, so the control character
    // stays out of the text.
    EXPECT_EQ (PresetFiles::nameProblem ("a\nb"), "a preset name holds no line breaks or other control characters");
    EXPECT_EQ (PresetFiles::nameProblem ("a/b"), "\"a/b\" is not a preset name (no path separators, not . or ..)");
}

TEST_F (PresetFilesTest, WritesTheFrameworksXmlTextForm)
{
    juce::ValueTree state ("Parameters");
    // Ten long attributes make the root element too wide for a single line of text.
    for (int i = 0; i < 10; ++i)
        state.setProperty ("attributeNumber" + juce::String (i), "some value " + juce::String (i), nullptr);
    juce::ValueTree param ("PARAM");
    param.setProperty ("id", "level0", nullptr);
    param.setProperty ("value", -4.0, nullptr);
    state.appendChild (param, nullptr);

    const auto file = PresetFiles::folder().getChildFile ("Form.kelvo");
    ASSERT_TRUE (PresetFiles::write (state, file).wasOk());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Parameters ")) << text;

    juce::StringArray lines;
    // Splitting at the line feed alone leaves the carriage return at the end of each piece, where
    // the loop below looks for it.
    lines.addTokens (text, "\n", "");
    ASSERT_GT (lines.size(), 4) << "long attribute lists are wrapped";
    // The last piece is skipped because no line break follows it.
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE (lines[i].endsWith ("\r")) << "line " << i;

    juce::String error;
    const auto back = PresetFiles::read (file, "Parameters", error);
    ASSERT_TRUE (back.isValid()) << error;
    EXPECT_TRUE (back.isEquivalentTo (state)) << "read back as written (values as their text)";
}

TEST_F (PresetFilesTest, ReadRefusesMissingUnreadableAndForeignFiles)
{
    // Each refused file fails for its own reason: never created, no markup, cut off inside a tag,
    // another root element, or no bytes at all. "lower.kelvo" is the one that loads, so the root
    // name is matched without regard to case.
    const auto folder = PresetFiles::folder();
    folder.getChildFile ("words.kelvo").replaceWithText ("plain words, no markup");
    folder.getChildFile ("cut.kelvo").replaceWithText ("<Parameters a=\"1\"><PARAM");
    folder.getChildFile ("other.kelvo").replaceWithText ("<KelvoSettings/>");
    folder.getChildFile ("empty.kelvo").create();
    folder.getChildFile ("lower.kelvo").replaceWithText ("<parameters level=\"1\"/>");
    // 30000 elements opened inside each other and never closed: a parser that recurses once per
    // element would need that many stack levels, so this has to end in an error instead of a
    // crash.
    folder.getChildFile ("deep.kelvo").replaceWithText ("<Parameters>" + juce::String::repeatedString ("<a>", 30000));

    const struct
    {
        const char* name;
        bool readable;
    } cases[] = {
        { "missing.kelvo", false }, { "words.kelvo", false }, { "cut.kelvo", false },  { "other.kelvo", false },
        { "empty.kelvo", false },   { "lower.kelvo", true },  { "deep.kelvo", false },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const auto state = PresetFiles::read (folder.getChildFile (c.name), "Parameters", error);
        // A valid tree and an error text exclude each other: callers get exactly one of the two.
        EXPECT_EQ (state.isValid(), c.readable) << c.name;
        EXPECT_EQ (error.isEmpty(), c.readable) << c.name << ": " << error;
    }
}

TEST_F (PresetFilesTest, FailedWriteIsReportedAndKeepsTheOldFile)
{
    const auto folder = PresetFiles::folder();
    // A regular file stands where the target's parent folder would be, so the write fails whatever
    // rights the user running the test has.
    const auto blocker = touch (folder, "blocker");
    EXPECT_TRUE (PresetFiles::write (juce::ValueTree ("Parameters"), blocker.getChildFile ("x.kelvo")).failed());

    const auto existing = touch (folder, "Keep.kelvo");
    // Read before the failing write, so the comparison below is against the true earlier content.
    const auto old = existing.loadFileAsString();
    // A state that cannot become XML (no type) leaves the file as it was.
    EXPECT_TRUE (PresetFiles::write (juce::ValueTree(), existing).failed());
    EXPECT_EQ (existing.loadFileAsString(), old);
}
