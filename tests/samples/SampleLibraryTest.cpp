/*
 * Exercises the XML library of samples: where the file lies, the exact bytes written, what the
 * reader accepts, and how adding an entry replaces and trims older ones. A Library holds entries
 * and times as parallel lists for each slot, matched by index, plus one list of moves. Tests
 * either pass a Library to writeLibrary or place handwritten XML with writeFile, then inspect what
 * readLibrary returns. addToLibrary leaves its result in the file, so a test has to read again
 * after calling it. The tests share one file path, which is why the fixture empties the sandbox
 * around each of them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <functional>

#include "samples/SampleBank.h"
#include "support/AudioFiles.h"
#include "support/Sandbox.h"

namespace
{
class SampleLibrary : public ::testing::Test
{
protected:
    // Clearing before as well as after keeps a file left by an aborted run from leaking into the
    // next test.
    void SetUp() override { kelvotest::Sandbox::clearHome(); }
    void TearDown() override { kelvotest::Sandbox::clearHome(); }

    // Takes raw XML rather than a Library so that tests can feed the reader odd tags and missing
    // attributes that writeLibrary does not produce here.
    static void writeFile (const juce::String& body)
    {
        kelvotest::writeText (SampleBank::libraryFile(),
                              "<?xml version=\"1.0\"?>\n<SampleLibrary>\n" + body + "</SampleLibrary>\n");
    }

    // The default crop of -1 and size of 0 equal what readLibrary fills in when those attributes
    // are missing.
    static SampleRef ref (const juce::String& path, double crop = -1.0, juce::int64 size = 0)
    {
        SampleRef r;
        r.path = path;
        r.crop = crop;
        r.size = size;
        return r;
    }
};
} // namespace

TEST_F (SampleLibrary, LivesInTheApplicationDataFolderUnderKelvo)
{
    EXPECT_EQ (SampleBank::libraryFile(), kelvotest::Sandbox::appData().getChildFile ("Kelvo/sample-library.xml"));
}

TEST_F (SampleLibrary, WritesTheFrameworksTextFormatWithEntriesThenMoves)
{
    SampleBank::Library library;
    // Slot 2 is filled before slot 0 on purpose: the expected text lists slot 0 first, so output
    // follows slot order and not the order of adding.
    library.entries[2].add (ref ("/a/k.wav", -1.0, 10));
    library.times[2].add (5);
    library.entries[0].add (ref ("/Users/someone/Music/Samples/Long Folder Name/snare 01.wav", 12.5, 123456));
    library.entries[0].getReference (0).rel = "Kits/snare 01.wav";
    library.times[0].add (-7);
    library.entries[7].add (ref ("/b.wav", 30.0)); // no time recorded: written as 0
    library.moves.add ({ "/Volumes/Old", "~/New" });
    SampleBank::writeLibrary (library);

    juce::MemoryBlock bytes;
    // Loaded as raw bytes so that the comparison also covers the CRLF line ends and the wrapped
    // attribute line.
    ASSERT_TRUE (SampleBank::libraryFile().loadFileAsData (bytes));
    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<SampleLibrary>\r\n"
        "  <Sample slot=\"0\" t=\"-7\" path=\"/Users/someone/Music/Samples/Long Folder Name/snare 01.wav\"\r\n"
        "          rel=\"Kits/snare 01.wav\" size=\"123456\" crop=\"12.5\"/>\r\n"
        "  <Sample slot=\"2\" t=\"5\" path=\"/a/k.wav\" rel=\"\" size=\"10\" crop=\"-1.0\"/>\r\n"
        "  <Sample slot=\"7\" t=\"0\" path=\"/b.wav\" rel=\"\" size=\"0\" crop=\"30.0\"/>\r\n"
        "  <Move from=\"/Volumes/Old\" to=\"~/New\"/>\r\n"
        "</SampleLibrary>\r\n";
    EXPECT_EQ (bytes.toString(), expected);

    const auto back = SampleBank::readLibrary();
    ASSERT_EQ (back.entries[0].size(), 1);
    EXPECT_EQ (back.entries[0][0].rel, "Kits/snare 01.wav");
    EXPECT_EQ (back.entries[0][0].size, 123456);
    EXPECT_EQ (back.entries[0][0].crop, 12.5);
    EXPECT_EQ (back.times[0][0], -7);
    EXPECT_EQ (back.times[7][0], 0);
    ASSERT_EQ (back.moves.size(), 1);
    EXPECT_EQ (back.moves[0].to, "~/New");
}

TEST_F (SampleLibrary, ReadingRules)
{
    // Tag names match in either case, attribute names do not: "Slot" counts as missing. A slot is
    // read as a leading number, so " 3x" gives 3 and an empty value gives 0, while an absent slot
    // or one outside 0 to 7 drops the entry. An entry needs a path or a rel: slot 3 survives on
    // rel alone, slot 4 has neither and is dropped.
    writeFile ("<SAMPLE slot=\"0\" path=\"/s0a.wav\"/>\n"
               "<sample slot=\" 3x\" t=\"42\" rel=\"r3.wav\" size=\"77\" crop=\"1.5\"/>\n"
               "<Sample Slot=\"1\" path=\"/capital-slot.wav\"/>\n"
               "<Sample slot=\"9\" path=\"/nine.wav\"/>\n"
               "<Sample slot=\"-1\" path=\"/minus.wav\"/>\n"
               "<Sample path=\"/noslot.wav\"/>\n"
               "<Sample slot=\"4\"/>\n"
               "<Sample slot=\"\" path=\"/s0b.wav\"/>\n"
               "<Sample slot=\"7\" path=\"/s7a.wav\"/><Sample slot=\"7\" path=\"/s7b.wav\"/>"
               "<Sample slot=\"7\" path=\"/s7c.wav\"/>\n"
               "<Other slot=\"2\" path=\"/other.wav\"/>\n"
               "<move from=\"/x\"/>\n"
               "<MOVE from=\"/a\" to=\"Samples\"/>\n");
    const auto library = SampleBank::readLibrary();

    ASSERT_EQ (library.entries[0].size(), 2);
    EXPECT_EQ (library.entries[0][0].path, "/s0a.wav");
    EXPECT_EQ (library.entries[0][1].path, "/s0b.wav");
    // An entry without t gets slot * 1000 plus its position in the slot, counted from 1. The third
    // entry of slot 7 therefore gets 7 * 1000 + 3 = 7003.
    EXPECT_EQ (library.times[0][0], 1);
    EXPECT_EQ (library.times[0][1], 2);
    EXPECT_EQ (library.entries[0][0].crop, -1.0);
    EXPECT_EQ (library.entries[0][0].size, 0);

    ASSERT_EQ (library.entries[3].size(), 1);
    EXPECT_EQ (library.entries[3][0].rel, "r3.wav");
    EXPECT_EQ (library.entries[3][0].size, 77);
    EXPECT_EQ (library.entries[3][0].crop, 1.5);
    EXPECT_EQ (library.times[3][0], 42);

    ASSERT_EQ (library.entries[7].size(), 3);
    EXPECT_EQ (library.times[7][2], 7003);
    for (int s : { 1, 2, 4, 5, 6 })
        EXPECT_TRUE (library.entries[s].isEmpty()) << s;

    ASSERT_EQ (library.moves.size(), 2);
    // A move without a target is kept, with an empty to.
    EXPECT_EQ (library.moves[0].from, "/x");
    EXPECT_EQ (library.moves[0].to, "");
    EXPECT_EQ (library.moves[1].to, "Samples");
}

TEST_F (SampleLibrary, UnreadableFilesReadAsEmpty)
{
    const auto file = SampleBank::libraryFile();
    const struct
    {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        { "no file", [] {} },
        { "not XML", [&] { kelvotest::writeText (file, "<<<"); } },
        { "too big",
          [&]
          {
              // The entry itself is valid, so the size must be what gets the file refused: 300,000
              // paddings of 16 characters make 4.8 million bytes.
              kelvotest::writeText (file, "<SampleLibrary><Sample slot=\"0\" path=\"/a.wav\"/>" +
                                              juce::String::repeatedString ("<!-- padding -->", 300000) +
                                              "</SampleLibrary>");
          } },
        { "a pipe",
          [&]
          {
              // mkfifo does not create missing parent folders. Opening a pipe for reading blocks
              // while nobody writes to it, so a reader that simply opened the path would hang this
              // test.
              file.getParentDirectory().createDirectory();
              ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
          } },
        { "a folder", [&] { file.createDirectory(); } },
        { "nested 30,000 deep",
          [&] { kelvotest::writeText (file, "<SampleLibrary>" + juce::String::repeatedString ("<a>", 30000)); } },
    };
    for (const auto& c : cases)
    {
        // The previous case may have left a pipe or a folder at this very path, which would stop
        // the next one from being set up.
        kelvotest::Sandbox::clearHome();
        c.make();
        const auto library = SampleBank::readLibrary();
        for (int s = 0; s < 8; ++s)
            EXPECT_TRUE (library.entries[s].isEmpty() && library.times[s].isEmpty()) << c.what;
        EXPECT_TRUE (library.moves.isEmpty()) << c.what;
    }
}

TEST_F (SampleLibrary, AddingCreatesTheFileAndReplacesEqualEntriesOfTheSlot)
{
    const auto before = juce::Time::currentTimeMillis();
    SampleBank::addToLibrary (1, ref ("/k.wav"));
    ASSERT_TRUE (SampleBank::libraryFile().existsAsFile());
    auto library = SampleBank::readLibrary();
    ASSERT_EQ (library.entries[1].size(), 1);
    // The stamp cannot be compared exactly, so it is bracketed by clock readings taken before and
    // after the call.
    EXPECT_GE (library.times[1][0], before);
    EXPECT_LE (library.times[1][0], juce::Time::currentTimeMillis());

    writeFile ("<Sample slot=\"1\" t=\"1\" path=\"/k.wav\"/>"
               "<Sample slot=\"1\" t=\"2\" path=\"/other.wav\"/>"
               "<Sample slot=\"1\" t=\"3\" path=\"/k.wav\" crop=\"-1.0005\"/>"
               "<Sample slot=\"1\" t=\"4\" path=\"/k.wav\" crop=\"0.0\"/>"
               "<Sample slot=\"2\" t=\"5\" path=\"/k.wav\"/>"
               "<Move from=\"/a\" to=\"/b\"/>");
    // The new entry has crop -1, so it replaces those stamped 1 and 3, whose crops differ from it
    // by 0 and 0.0005. Crop 0.0 is a different sound and stays, as does the same path in slot 2.
    SampleBank::addToLibrary (1, ref ("/k.wav"));
    library = SampleBank::readLibrary();

    juce::StringArray slot1;
    for (const auto& e : library.entries[1])
        slot1.add (e.path + "@" + juce::String (e.crop, 1));
    EXPECT_EQ (slot1, juce::StringArray ({ "/other.wav@-1.0", "/k.wav@0.0", "/k.wav@-1.0" }));
    // Times must be removed together with their entries: the survivor /other.wav still carries its
    // own 2.
    EXPECT_EQ (library.times[1][0], 2);
    EXPECT_GE (library.times[1][2], before);
    EXPECT_EQ (library.entries[2].size(), 1);
    EXPECT_EQ (library.moves.size(), 1);
}

TEST_F (SampleLibrary, FiftyEntriesAreKeptAcrossAllSlots)
{
    // 50 entries spread over the slots; the oldest of all sits in slot 6.
    juce::String body;
    // Times run from 1000 to 1049 except for /f6.wav, which gets 10. Slot 6 receives i = 6, 14,
    // 22, 30, 38 and 46, six entries.
    for (int i = 0; i < 50; ++i)
    {
        const int slot = i % 8;
        const int time = slot == 6 && i == 6 ? 10 : 1000 + i;
        body << "<Sample slot=\"" << slot << "\" t=\"" << time << "\" path=\"/f" << i << ".wav\"/>";
    }
    writeFile (body);

    SampleBank::addToLibrary (3, ref ("/f3.wav")); // a duplicate: nothing to trim
    auto library = SampleBank::readLibrary();
    int total = 0;
    for (const auto& entries : library.entries)
        total += entries.size();
    EXPECT_EQ (total, 50);
    EXPECT_EQ (library.entries[6][0].path, "/f6.wav");

    // This makes 51, so one has to go. The oldest is chosen over the whole library and not within
    // slot 3, which takes slot 6 from six entries to five.
    SampleBank::addToLibrary (3, ref ("/new.wav"));
    library = SampleBank::readLibrary();
    total = 0;
    for (const auto& entries : library.entries)
        total += entries.size();
    EXPECT_EQ (total, 50);
    for (const auto& e : library.entries[6])
        EXPECT_NE (e.path, "/f6.wav");
    EXPECT_EQ (library.entries[3].getLast().path, "/new.wav");
    EXPECT_EQ (library.entries[6].size(), 5);
}

TEST_F (SampleLibrary, UntimedEntriesRankOlderThanTimedOnes)
{
    juce::String body;
    // The last entry has no t and is read as 0 * 1000 + 50 = 50. That is below 100, so it is the
    // one trimmed although it stands last in the file.
    for (int i = 0; i < 50; ++i)
        body << "<Sample slot=\"0\"" << (i == 49 ? "" : " t=\"100\"") << " path=\"/f" << i << ".wav\"/>";
    writeFile (body);
    SampleBank::addToLibrary (5, ref ("/new.wav"));
    const auto library = SampleBank::readLibrary();
    ASSERT_EQ (library.entries[0].size(), 49);
    EXPECT_EQ (library.entries[0].getLast().path, "/f48.wav");
}
