/*
 * Pins down the text form of a drum sound: what the reader accepts, how it turns text into values,
 * and what the writer puts out. Reading is lenient about lines and numbers but strict about header
 * and kind, and it clamps values to their rows; writing clamps only the version and gives each
 * value four decimals. Several tests run text through both directions, so a change to one side has
 * to be matched on the other. The last ones save to disk and repeat the number checks under a
 * decimal-comma locale.
 */
#include "synthesis/DrumRecipe.h"
#include "synthesis/ParamSpec.h"

#include "support/DecimalCommaLocale.h"
#include "support/DrumSounds.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
using kelvotest::defaultSound;
using kelvotest::setValue;
using kelvotest::valueOf;

// For a text that must be refused, kind and version are fillers that the test does not look at.
struct HeaderCase
{
    const char* text;
    bool parses;
    int kind;
    int version;
};

TEST (RecipeReader, HeaderAndKindDecideWhetherTextIsARecipe)
{
    // The first line must start with lower-case kvdrum, blanks around it aside. A version that is
    // missing, unreadable or below 1 counts as 1 and one above 3 as 3, so "0x3" gives 1 and "2.5"
    // gives 2. The key kind may be in any case but its value may not, and the last kind line wins.
    // The fm kind has version 1 whatever the header says.
    const HeaderCase cases[] = {
        { "", false, -1, 0 },
        { "\n", false, -1, 0 },
        { "kvdrum 3\nkind=kick\n", true, 0, 3 },
        { "kvdrum 3\nkind=kick", true, 0, 3 },
        { "KVDRUM 3\nkind=kick\n", false, -1, 0 },
        { "  kvdrum 3  \nkind=kick\n", true, 0, 3 },
        { "\nkvdrum 3\nkind=kick\n", false, -1, 0 },
        { "kind=kick\nkvdrum 3\n", false, -1, 0 },
        { "kvdrum 3\nKIND=kick\n", true, 0, 3 },
        { "kvdrum 3\nkind=Kick\n", false, -1, 0 },
        { "kvdrum 3\nkind=drum\n", false, -1, 0 },
        { "kvdrum 3\nname=no kind\n", false, -1, 0 },
        { "kvdrum 3\n kind =  openhat \n", true, 4, 3 },
        { "kvdrum3\nkind=snare\n", true, 1, 3 },
        { "kvdrum\nkind=kick\n", true, 0, 1 },
        { "kvdrum 0\nkind=kick\n", true, 0, 1 },
        { "kvdrum -4\nkind=clap\n", true, 2, 1 },
        { "kvdrum +2\nkind=clap\n", true, 2, 2 },
        { "kvdrum 2.5\nkind=kick\n", true, 0, 2 },
        { "kvdrum 9\nkind=kick\n", true, 0, 3 },
        { "kvdrum 99999999999999999999\nkind=closedhat\n", true, 3, 3 },
        { "kvdrum 0x3\nkind=kick\n", true, 0, 1 },
        { "kvdrumX 2\nkind=kick\n", true, 0, 1 },
        { "kvdrum 3\nkind=fm\n", true, 5, 1 },
        { "kvdrum 1\nkind=kick\nkind=fm\n", true, 5, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        drum::Sound sound;
        ASSERT_EQ (drum::fromRecipe (c.text, sound), c.parses);
        if (! c.parses)
            continue;
        EXPECT_EQ (sound.kind, c.kind);
        EXPECT_EQ (sound.version, c.version);
        // The list of values always has the full length of the schema for the version actually
        // taken, not the one written in the header.
        EXPECT_EQ (sound.values.size(), drum::specs (c.kind, c.version).size());
    }
}

TEST (RecipeReader, FailureLeavesTheSoundAsItWas)
{
    // Starts from a sound with its own name and an altered value, so that a reader which reset or
    // partly filled its output before finding the fault would be caught. The third text has a good
    // header and fails only at its kind.
    drum::Sound sound = defaultSound (drum::kSnare, 1);
    sound.name = "Keep me";
    sound.values[3] = 0.77f;
    const auto before = sound;

    for (const char* text : { "", "KVDRUM 3\nkind=kick", "kvdrum 3\nkind=Snare\ntone=200" })
    {
        EXPECT_FALSE (drum::fromRecipe (text, sound));
        EXPECT_EQ (sound.kind, before.kind);
        EXPECT_EQ (sound.version, before.version);
        EXPECT_EQ (sound.values, before.values);
        EXPECT_EQ (sound.name, before.name);
    }
}

struct ValueCase
{
    const char* id;
    const char* text;
    float expected;
};

// Only the leading decimal number counts and trailing text is dropped: "500abc" gives 500. A comma
// ends the number, so "1,5e3" is 1 and then clamped to 40. Hexadecimal is not read: "0x7D0" would
// be 2000 but lands on the lower bound. Text without a number behaves as 0 and does not make the
// recipe fail.
TEST (RecipeReader, ValueTextsAreReadAsDecimalsAndClampedToTheirRow)
{
    // Kick "decay" runs from 40 to 2000 and "click" from 0 to 1.
    const ValueCase cases[] = {
        { "decay", "1200", 1200.0f },    { "decay", "  +1200  ", 1200.0f },
        { "decay", "1200.5", 1200.5f },  { "decay", "1.5e3", 1500.0f },
        { "decay", "15E+2", 1500.0f },   { "decay", ".5e3", 500.0f },
        { "decay", "500.", 500.0f },     { "decay", "500abc", 500.0f },
        { "decay", "5e", 40.0f },        { "decay", "1,5e3", 40.0f },
        { "decay", "99999", 2000.0f },   { "decay", "-1200", 40.0f },
        { "decay", "letters", 40.0f },   { "decay", "", 40.0f },
        { "decay", "0x7D0", 40.0f },     { "click", "0.25", 0.25f },
        { "click", "1e39", 1.0f },       { "click", "-1e39", 0.0f },
        { "click", "0.0000001", 1e-7f }, { "click", "1e-999", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + "=" + c.text);
        drum::Sound sound;
        ASSERT_TRUE (drum::fromRecipe (juce::String ("kvdrum 3\nkind=kick\n") + c.id + "=" + c.text + "\n", sound));
        EXPECT_EQ (valueOf (sound, c.id), c.expected);
    }
}

TEST (RecipeReader, InfinityReadsAsTheRowsBoundAndNotANumberAsZero)
{
    // "click" runs 0..1 and "decay" 40..2000: an infinity, spelled out or overflowing, is clamped to
    // the bound of its sign; not-a-number reads as 0, which is then clamped like any value.
    const struct
    {
        const char* text;
        float click, decay;
    } cases[] = {
        { "inf", 1.0f, 2000.0f },       { "+inf", 1.0f, 2000.0f },
        { "INF", 1.0f, 2000.0f },       { "infinity", 1.0f, 2000.0f },
        { " Infinity", 1.0f, 2000.0f }, { "info", 1.0f, 2000.0f },
        { "1e999", 1.0f, 2000.0f },     { "123456789e300", 1.0f, 2000.0f },
        { "0.001e400", 1.0f, 2000.0f }, { "-inf", 0.0f, 40.0f },
        { "-INFINITY", 0.0f, 40.0f },   { "-1e999", 0.0f, 40.0f },
        { "1e-999", 0.0f, 40.0f },      { "-1000e-400", 0.0f, 40.0f },
        { "0e999", 0.0f, 40.0f },       { "nan", 0.0f, 40.0f },
        { "NaN", 0.0f, 40.0f },         { "-nan(1)", 0.0f, 40.0f },
        { "in", 0.0f, 40.0f },
    };
    // "info" reads as "inf" does, while "in" is no number and gives 0. "0e999" stays 0, since a
    // huge exponent does not make a zero overflow.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        drum::Sound sound;
        // The same text goes to two rows because decay alone cannot tell 0 from a negative
        // infinity, nor click 0 from its own lower bound. The decay line also ends the recipe
        // without a line end and must still be read.
        ASSERT_TRUE (
            drum::fromRecipe (juce::String ("kvdrum 3\nkind=kick\nclick=") + c.text + "\ndecay=" + c.text, sound));
        EXPECT_EQ (valueOf (sound, "click"), c.click);
        EXPECT_EQ (valueOf (sound, "decay"), c.decay);
    }
}

TEST (RecipeReader, MissingRowsTakeTheirRowDefaults)
{
    drum::Sound kick;
    ASSERT_TRUE (drum::fromRecipe ("kvdrum 3\nkind=kick\n", kick));
    const auto& kickRows = drum::specs (0, 3);
    // The row count is spelled out, so adding or removing a row of this model fails here and not
    // only in renders.
    ASSERT_EQ (kick.values.size(), 23u);
    for (size_t i = 0; i < kickRows.size(); ++i)
        EXPECT_EQ (kick.values[i], drum::rowDefault (kickRows[i])) << kickRows[i].id;
    EXPECT_EQ (valueOf (kick, "floor"), 0.5f);
    EXPECT_TRUE (kick.name.isEmpty());

    drum::Sound fm;
    // Version 3 is asked for, but fm has a single model, so its 34 rows come back. The default of
    // floor belongs to the model: 0.5 for this kick, 0 for fm.
    ASSERT_TRUE (drum::fromRecipe ("kvdrum 3\nkind=fm\n", fm));
    ASSERT_EQ (fm.values.size(), 34u);
    EXPECT_EQ (valueOf (fm, "pitch"), 110.0f);
    EXPECT_EQ (valueOf (fm, "floor"), 0.0f);
}

TEST (RecipeReader, KeysIgnoreCaseAndTheLastRepeatWins)
{
    drum::Sound sound;
    // A line without an equals sign and a key that no row has are both passed over; neither makes
    // the recipe fail.
    ASSERT_TRUE (
        drum::fromRecipe ("kvdrum 3\nkind=kick\nDecay=300\nDECAY=100\nclickhz=2000\nnoise\nunknown=5\n", sound));
    EXPECT_EQ (valueOf (sound, "decay"), 100.0f);
    EXPECT_EQ (valueOf (sound, "clickHz"), 2000.0f);
}

TEST (RecipeReader, NameKeepsEverythingAfterTheFirstEqualsSign)
{
    drum::Sound sound;
    // Blanks around the name are cut, those inside it stay, and later equals signs belong to the
    // name. The two escaped bytes are one accented letter in UTF-8.
    ASSERT_TRUE (
        drum::fromRecipe (juce::CharPointer_UTF8 ("kvdrum 1\nkind=fm\nNAME=  Kick = Boom=2 \xc3\xa9  \n"), sound));
    EXPECT_EQ (sound.name, juce::String (juce::CharPointer_UTF8 ("Kick = Boom=2 \xc3\xa9")));
}

TEST (RecipeReader, EveryLineEndReadsAlike)
{
    const std::string lines[] = { "kvdrum 2", "kind=snare", "name=Ends", "m1Hz=180", "noise=0.4", "seed=77" };
    drum::Sound reference;
    bool first = true;
    // The first line end sets the reference, and the other two must give the same values and name.
    // A lone carriage return has to split lines by itself, or the whole text would be one header
    // line.
    for (const char* end : { "\n", "\r\n", "\r" })
    {
        std::string text;
        for (const auto& line : lines)
            text += line + end;
        drum::Sound sound;
        ASSERT_TRUE (drum::fromRecipe (juce::String (text), sound)) << "line end " << (int) end[0];
        if (first)
        {
            reference = sound;
            first = false;
            EXPECT_EQ (valueOf (sound, "m1Hz"), 180.0f);
            EXPECT_EQ (sound.name, "Ends");
            continue;
        }
        EXPECT_EQ (sound.values, reference.values);
        EXPECT_EQ (sound.name, reference.name);
    }
}

// A recipe with every value a multiple of 1/16 inside its row, so each value has four decimals that
// a float keeps exactly.
std::string fourDecimalRecipe (int kind, int version, const char* name)
{
    const auto& rows = drum::specs (kind, version);
    std::string text = "kvdrum " + std::to_string (version) + "\nkind=" + drum::kindKey (kind) + "\nname=" + name +
                       "\n";
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const double span = rows[i].hi - rows[i].lo;
        // (i * 7) % 11 scatters the rows over steps 0 to 10 of their span, so neighbours differ
        // and a value written to the wrong row shows. For i = 1 in a row from 0 to 1: step 7 is
        // 0.7, times 16 is 11.2, floored to 11, giving 0.6875.
        const double value = std::floor ((rows[i].lo + span * (double) ((i * 7) % 11) / 10.0) * 16.0) / 16.0;
        char number[64];
        // Rounding down can slip below a lower bound that is no multiple of 1/16 (0.3 would become
        // 0.25), and the reader would then clamp it and the text would not come back the same.
        std::snprintf (number, sizeof (number), "%.4f", std::max<double> (value, rows[i].lo));
        text += std::string (rows[i].id) + "=" + number + "\n";
    }
    return text;
}

TEST (RecipeWriter, FourDecimalRecipesComeBackWordForWord)
{
    struct Case
    {
        int kind, version;
        const char* name;
    };
    const Case cases[] = { { 0, 1, "Old Kick" },  { 0, 2, "Kick 2" }, { 0, 3, "Syn Kick 1234" }, { 1, 1, "Snare" },
                           { 2, 1, "Clap" },      { 3, 1, "Closed" }, { 4, 1, "Open" },          { 1, 3, "Rich Snare" },
                           { 4, 2, "Rich Open" }, { 5, 1, "FM Bell" } };
    for (const auto& c : cases)
    {
        const auto text = fourDecimalRecipe (c.kind, c.version, c.name);
        SCOPED_TRACE (text);
        drum::Sound sound;
        ASSERT_TRUE (drum::fromRecipe (juce::String (text), sound));
        // Equal text needs more than equal values: the writer must keep the order header, kind,
        // name, then rows in schema order, and end with a line feed.
        EXPECT_EQ (drum::toRecipe (sound).toStdString(), text);
    }
}

std::string valueLine (const drum::Sound& sound, const char* id)
{
    const auto text = drum::toRecipe (sound).toStdString();
    // The leading line feed ties the match to the start of a line, so an id that is the tail of a
    // longer one is not found inside it. This works for all value lines, as the header always
    // comes before them.
    const auto key = "\n" + std::string (id) + "=";
    const auto at = text.find (key);
    if (at == std::string::npos)
        return "(missing)";
    const auto start = at + key.size();
    return text.substr (start, text.find ('\n', start) - start);
}

TEST (RecipeWriter, ValuesAreWrittenWithExactlyFourDecimals)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // Ties go away from zero: 0.03125 lies exactly between 0.0312 and 0.0313 and is written
    // 0.0313, where rounding to the even digit would give 0.0312. 123456.789f is held as
    // 123456.7890625, hence the final .7891, and 1e20f prints the float's full integer value
    // without an exponent.
    const Case cases[] = {
        { 0.5f, "0.5000" },
        { 110.0f, "110.0000" },
        { -12.0f, "-12.0000" },
        { 999999.0f, "999999.0000" },
        { 1.23456f, "1.2346" },
        { 0.00004f, "0.0000" },
        { 4000.0f, "4000.0000" },
        { 0.03125f, "0.0313" },
        { -0.03125f, "-0.0313" },
        { 0.96875f, "0.9688" },
        { 2.40625f, "2.4063" },
        { 123456.789f, "123456.7891" },
        { 1e20f, "100000002004087734272.0000" },
    };
    for (const auto& c : cases)
    {
        auto sound = defaultSound (drum::kKick, 3);
        setValue (sound, "decay", c.value); // code may set values outside the row; they are written as they are
        EXPECT_EQ (valueLine (sound, "decay"), c.text) << c.value;
    }
}

TEST (RecipeWriter, HeaderVersionIsLimitedAndValueLinesStopAtTheShorterList)
{
    struct Case
    {
        int kind, version;
        size_t values;
        const char* header;
        size_t lines;
    };
    // The number of value lines is the smaller of the values held and the rows in the schema: 40
    // values against 23 rows write 23 lines, 5 values write 5.
    const Case cases[] = {
        { 0, 7, 23, "kvdrum 3", 23 }, { 0, -2, 12, "kvdrum 1", 12 }, { 5, 3, 34, "kvdrum 1", 34 },
        { 0, 3, 5, "kvdrum 3", 5 },   { 0, 3, 40, "kvdrum 3", 23 },  { 2, 2, 73, "kvdrum 2", 73 },
    };
    for (const auto& c : cases)
    {
        drum::Sound sound;
        sound.kind = c.kind;
        sound.version = c.version;
        sound.values.assign (c.values, 0.25f);
        sound.name = "N";
        const auto text = drum::toRecipe (sound);
        auto lines = juce::StringArray::fromLines (text);
        ASSERT_TRUE (text.endsWith ("\n"));
        lines.removeEmptyStrings();
        EXPECT_EQ (lines[0], c.header);
        EXPECT_EQ (lines[1], juce::String ("kind=") + drum::kindKey (c.kind));
        EXPECT_EQ (lines[2], "name=N");
        // Three lines are not values: header, kind and name.
        EXPECT_EQ (static_cast<size_t> (lines.size() - 3), c.lines) << c.kind << "/" << c.version;
        EXPECT_FALSE (text.containsChar ('\r'));
    }

    // A kind outside the known ones is written with an empty key, which the reader refuses, so
    // such a sound cannot come back as some other kind.
    drum::Sound unknown;
    unknown.kind = 9;
    drum::Sound back;
    EXPECT_TRUE (drum::toRecipe (unknown).contains ("\nkind=\n"));
    EXPECT_FALSE (drum::fromRecipe (drum::toRecipe (unknown), back));
}

TEST (RecipeWriter, ReadingBackRoundsToFourDecimalsAndClamps)
{
    auto sound = defaultSound (drum::kFm, 1);
    sound.name = "  spaced  ";
    setValue (sound, "pitch", 123.456789f);
    setValue (sound, "decay", 5000.0f); // beyond 2000, as retiming may leave it
    setValue (sound, "feedback", -0.2f);

    drum::Sound back;
    // The writer lets 5000 and -0.2 through unchanged, and it is the reader that brings them to
    // 2000 and 0. The name loses its outer blanks on the way.
    ASSERT_TRUE (drum::fromRecipe (drum::toRecipe (sound), back));
    EXPECT_EQ (back.name, "spaced");
    EXPECT_FLOAT_EQ (valueOf (back, "pitch"), 123.4568f);
    EXPECT_EQ (valueOf (back, "decay"), 2000.0f);
    EXPECT_EQ (valueOf (back, "feedback"), 0.0f);
}

TEST (RecipeFiles, SavedFilesUseCrLfAndNoByteOrderMark)
{
    const auto text = juce::String (fourDecimalRecipe (drum::kClap, 1, "Saved Clap"));
    const auto file = kelvotest::Sandbox::home().getChildFile ("recipes").getChildFile ("Saved Clap.kvdrum");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The file already exists with other content, so saving has to replace it; text appended to it
    // would fail the checks below.
    ASSERT_TRUE (file.replaceWithText ("something longer that must disappear entirely\n"));

    ASSERT_TRUE (drum::saveRecipeFile (text, file));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const std::string stored (static_cast<const char*> (bytes.getData()), bytes.getSize());
    // rfind with position 0 can match only at the very start, so a byte order mark in front would
    // make it fail.
    EXPECT_NE (stored.rfind ("kvdrum 1\r\nkind=clap\r\n", 0), std::string::npos) << "starts with the header, no BOM";

    std::string lf = stored;
    // Takes the carriage return out of each pair and nothing else, so a doubled one would leave a
    // stray behind for the checks below.
    for (size_t at = lf.find ("\r\n"); at != std::string::npos; at = lf.find ("\r\n", at))
        lf.erase (at, 1);
    EXPECT_EQ (lf, text.toStdString());
    EXPECT_EQ (lf.find ('\r'), std::string::npos);

    drum::Sound fromMemory, fromFile;
    ASSERT_TRUE (drum::fromRecipe (text, fromMemory));
    ASSERT_TRUE (drum::fromRecipe (file.loadFileAsString(), fromFile));
    EXPECT_EQ (fromFile.values, fromMemory.values);
    EXPECT_EQ (fromFile.name, fromMemory.name);
}

TEST (RecipeFiles, UnwritableFolderReportsFailure)
{
    // A plain file stands where the parent folder should be, which makes the save fail whatever
    // rights the test runs with.
    const auto blocker = kelvotest::Sandbox::home().getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    EXPECT_FALSE (drum::saveRecipeFile ("kvdrum 1\nkind=fm\n", blocker.getChildFile ("x.kvdrum")));
}

TEST (RecipeText, NumbersIgnoreADecimalCommaLocale)
{
    kelvotest::ScopedDecimalCommaLocale comma;
    if (! comma.active())
        GTEST_SKIP() << "no decimal-comma locale on this machine";

    drum::Sound sound;
    // Under this locale a reader that followed it would stop at the point and take click as 0. The
    // decay text shows the other side: its comma is no decimal mark, and the 1 before it is
    // clamped to 40.
    ASSERT_TRUE (drum::fromRecipe ("kvdrum 3\nkind=kick\nclick=0.25\ndecay=1,5\n", sound));
    EXPECT_EQ (valueOf (sound, "click"), 0.25f);
    EXPECT_EQ (valueOf (sound, "decay"), 40.0f);

    setValue (sound, "decay", 1234.5f);
    EXPECT_EQ (valueLine (sound, "decay"), "1234.5000");
    EXPECT_EQ (valueLine (sound, "click"), "0.2500");
}
} // namespace
