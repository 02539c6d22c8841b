/*
 * Tests the store that keeps the browser's folders, favorites and recents in an XML file, using a
 * real file in a sandboxed home directory. Tests either write the file by hand and load it, or
 * change one store and read the result back from disk, often with a second store. Beyond the plain
 * round trip they cover damaged files, a directory in the file's place and two stores saving at
 * the same time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include "support/Sandbox.h"
#include "ui/sample/BrowserStore.h"

namespace
{
class BrowserStoreFile : public ::testing::Test
{
protected:
    // Clearing before as well as after keeps leftovers of an aborted run out of the next test.
    void SetUp() override { kelvotest::Sandbox::clearHome(); }
    void TearDown() override { kelvotest::Sandbox::clearHome(); }
    static void write (const juce::String& xml)
    {
        // The home has just been cleared, so the directory may not exist yet. A failed assertion
        // below leaves only this helper; the calling test is marked as failed but runs on.
        BrowserStore::file().getParentDirectory().createDirectory();
        ASSERT_TRUE (BrowserStore::file().replaceWithText (xml));
    }
};

TEST_F (BrowserStoreFile, ReadsAnyRootAndTagCaseSkippingDuplicatesAndEmptyPaths)
{
    // The wrong root and the odd letter case of the tags are accepted. The second "/r", the entry
    // without a path and the unknown tag are dropped.
    write ("<Other><folder path=\"/a\"/><FAVORITE path=\"/f\"/><Recent path=\"/r\"/><Recent path=\"/R\"/>"
           "<Recent path=\"/r\"/><Recent/><Unknown path=\"/u\"/></Other>");
    BrowserStore store;
    store.load();
    EXPECT_EQ (store.folders, juce::StringArray ("/a"));
    EXPECT_EQ (store.favorites, juce::StringArray ("/f"));
    EXPECT_EQ (store.recents, juce::StringArray ("/r", "/R")) << "letter case makes two entries";
}

TEST_F (BrowserStoreFile, MalformedOrMissingFileGivesEmptyLists)
{
    BrowserStore store;
    // Shows that load replaces the lists instead of adding to them, even when there is no file.
    store.folders.add ("/kept?");
    store.load();
    EXPECT_TRUE (store.folders.isEmpty());
    write ("<SampleBrowser><Folder path=\"/a\"");
    store.load();
    EXPECT_TRUE (store.folders.isEmpty());
}

TEST_F (BrowserStoreFile, RecentsMoveToTheFrontAndKeepTheNewestThirty)
{
    juce::String xml ("<SampleBrowser>");
    for (int i = 0; i < 40; ++i)
        xml << "<Recent path=\"/r" << i << "\"/>";
    write (xml + "</SampleBrowser>");
    BrowserStore store;
    store.load();
    EXPECT_EQ (store.recents.size(), 40) << "no limit while reading";
    store.addRecent ("/new");
    ASSERT_EQ (store.recents.size(), 30);
    EXPECT_EQ (store.recents[0], "/new");
    // The new entry takes place 0 and "/r0" to "/r28" fill places 1 to 29; "/r29" to "/r39" are
    // cut off.
    EXPECT_EQ (store.recents[29], "/r28");
    // Already in the list, so it moves to the front and the size stays 30.
    store.addRecent ("/r5");
    EXPECT_EQ (store.recents[0], "/r5");
    EXPECT_EQ (store.recents.size(), 30);

    // No save is called here: addRecent writes the file itself.
    BrowserStore reread;
    reread.load();
    EXPECT_EQ (reread.recents, store.recents);
}

TEST_F (BrowserStoreFile, FavoritesToggleAndSaveWritesTheDocumentWhole)
{
    BrowserStore store;
    store.toggleFavorite ("/a");
    store.toggleFavorite ("/b");
    store.toggleFavorite ("/a");
    EXPECT_EQ (store.favorites, juce::StringArray ("/b"));
    // Toggled back on, the entry goes to the end and does not return to its old place.
    store.toggleFavorite ("/a");
    EXPECT_EQ (store.favorites, juce::StringArray ("/b", "/a"));
    store.folders.add ("/folder");
    ASSERT_TRUE (store.save());

    const auto text = BrowserStore::file().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("<SampleBrowser>\r\n"));
    EXPECT_LT (text.indexOf ("<Folder"), text.indexOf ("<Favorite")) << "folders first";
    juce::Array<juce::File> leftovers;
    BrowserStore::file().getParentDirectory().findChildFiles (leftovers, juce::File::findFiles, false);
    EXPECT_EQ (leftovers.size(), 1) << "no temporary file stays beside browser.xml";

    // Saving an empty store overwrites the entries on disk; nothing is merged with what was there.
    BrowserStore empty;
    ASSERT_TRUE (empty.save());
    const auto xml = juce::XmlDocument::parse (BrowserStore::file());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "SampleBrowser");
    EXPECT_EQ (xml->getNumChildElements(), 0);
}
} // namespace

namespace
{
TEST_F (BrowserStoreFile, AnUnreadableFileStaysAsItIsUntilTheNextChange)
{
    const juce::String malformed ("<SampleBrowser><Recent path=\"/kept\"");
    write (malformed);
    {
        // The inner scope destroys the store before the file is checked, so a write on destruction
        // would be noticed too.
        BrowserStore store;
        store.load();
        EXPECT_TRUE (store.recents.isEmpty());
        store.load();
    }
    EXPECT_EQ (BrowserStore::file().loadFileAsString(), malformed) << "reading never rewrites the file";

    BrowserStore store;
    store.load();
    store.addRecent ("/new");
    BrowserStore reread;
    reread.load();
    // The first change writes the store's own list, and "/kept" from the damaged file is gone.
    EXPECT_EQ (reread.recents, juce::StringArray ("/new"));
}

TEST_F (BrowserStoreFile, AFolderInThePlaceOfTheFileIsNeitherReadNorReplaced)
{
    BrowserStore::file().createDirectory();
    BrowserStore store;
    store.load();
    EXPECT_TRUE (store.recents.isEmpty());
    // The failed save is reported by the return value, and the directory stays in place.
    EXPECT_FALSE (store.save());
    EXPECT_TRUE (BrowserStore::file().isDirectory());
}

TEST_F (BrowserStoreFile, WindowsSavingTogetherLeaveAWholeFile)
{
    // Two windows of two plug-in instances save in turns as fast as they can; a reader between any two saves
    // always finds one of the two whole documents.
    BrowserStore first, second;
    for (int i = 0; i < 40; ++i)
        first.recents.add ("/first/" + juce::String (i));
    second.favorites.add ("/second");
    std::atomic<bool> stop { false };
    std::thread writer (
        [&]
        {
            // The second store is used only by this thread and the first only by the main one.
            // What they share is the file and the atomic flag.
            while (! stop.load())
                second.save();
        });
    int wholeReads = 0;
    for (int i = 0; i < 60; ++i)
    {
        first.save();
        BrowserStore reader;
        reader.load();
        // The two documents differ in kind, 40 recents against one favorite, so each is
        // recognised. A half-written file would fail to parse, leave the lists empty and lower the
        // count.
        wholeReads += (reader.recents.size() == 40 || reader.favorites == juce::StringArray ("/second")) ? 1 : 0;
    }
    // Has to come before the join, which would otherwise wait forever.
    stop.store (true);
    writer.join();
    EXPECT_EQ (wholeReads, 60);
}
} // namespace
