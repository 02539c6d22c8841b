/*
 * Runs a sample browser against real files in a sandbox home that is emptied around each test.
 * Opening the browser or changing its place starts a listing as a job, whose result arrives
 * through the message loop, so a test pumps messages until `loading` drops before it reads the
 * rows. Clicks go to fixed positions in the side list and the rows, and picks and closings are
 * recorded through callbacks. Some tests hold the jobs back to choose the order in which they
 * finish, and the last one swaps the file manager for a script that records its arguments.
 */
#include <gtest/gtest.h>

#include "samples/SampleBank.h"
#include "support/BrowserJobs.h"
#include "support/MouseGestures.h"
#include "support/Sandbox.h"
#include "ui/sample/SampleBrowser.h"

namespace
{
using kelvotest::MouseGestures;
using kelvotest::makeFiles;
using kelvotest::pumpUntil;

// A browser on its own in an empty sandbox home, its jobs running for real unless a test holds them back.
class SampleBrowserView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Emptied before the browser is built, so no store or library of an earlier test can reach
        // it.
        kelvotest::Sandbox::clearHome();
        browser = std::make_unique<SampleBrowser>();
        browser->onPick = [this] (const juce::File& f) { picks.add (f.getFullPathName()); };
        browser->onClosed = [this] { ++closes; };
    }
    void TearDown() override
    {
        browser.reset();
        kelvotest::pumpFor (5); // results posted for the gone browser find nothing
        kelvotest::Sandbox::clearHome();
    }

    static juce::File factory() { return SampleBrowser::factoryRoot(); }
    // Relies on `loading` being set by the time the open or the click before it returns. The
    // assertion leaves just this helper when it fails, so the calling test goes on with whatever
    // rows there are.
    void waitListed()
    {
        ASSERT_TRUE (pumpUntil ([this] { return ! browser->loading; })) << "no listing came back";
    }
    // With an empty current path the track number decides which factory folder is opened.
    void openAt (const juce::String& current, int track = 0)
    {
        browser->open (track, "1", "Kick", current);
        waitListed();
    }
    juce::StringArray rowNames() const
    {
        juce::StringArray names;
        for (const auto& row : browser->rows)
            names.add (row.name);
        return names;
    }
    // The centre of list row i as shown (scroll counted).
    juce::Point<float> rowCentre (int i, float x = 300.0f) const
    {
        // The x picks the part of the row: 300 is the name, 520 reveals the folder and 541 is the
        // star. Row i must be scrolled into view, or the point falls outside the list.
        return { x, SampleBrowser::kListTop + SampleBrowser::kRowHeight * (float) (i - browser->scroll) + 12.0f };
    }
    // Takes the top of an entry in the side list: 125 is Factory, 149 Favorites, and user folders
    // start at 223, 24 px apart.
    static juce::Point<float> placeCentre (float top) { return { 80.0f, top + 12.0f }; }
    bool press (juce::KeyPress key) { return browser->keyPressed (key); }

    std::unique_ptr<SampleBrowser> browser;
    juce::StringArray picks;
    int closes = 0;
};

TEST_F (SampleBrowserView, OpensAtTheCurrentFilesPlaceWithItsFoldersAsCrumbsAndScrollsItToRowSeven)
{
    const auto deep = factory().getChildFile ("Kick").getChildFile ("Deep");
    juce::StringArray names;
    // Without zero padding, plain text order would put k10 before k2, which lets the order of the
    // rows below tell the two apart.
    for (int i = 1; i <= 30; ++i)
        names.add ("k" + juce::String (i) + ".wav");
    makeFiles (deep, names);
    makeFiles (deep.getChildFile ("Sub"), { "inner.wav" });

    openAt (deep.getChildFile ("k20.wav").getFullPathName());
    EXPECT_EQ (browser->place, BrowserListing::factory);
    EXPECT_EQ (browser->crumbs, juce::StringArray ("Kick", "Deep"));
    ASSERT_EQ (browser->rows.size(), 31u) << "one folder row, then 30 files";
    EXPECT_TRUE (browser->rows[0].isFolder);
    EXPECT_EQ (browser->rows[1].name, "k1");
    EXPECT_EQ (browser->rows[20].name, "k20") << "natural order: k2 .. k9 before k10";
    // Row 20 in seventh place means a scroll of 14. With 31 rows and 13 of them visible the limit
    // is 18, so the end of the list does not interfere.
    EXPECT_EQ (20 - browser->scroll, 6) << "the current file sits on the seventh visible row";
    EXPECT_FALSE (browser->revealPending);
    EXPECT_TRUE (browser->isVisible());
}

TEST_F (SampleBrowserView, PlaceOfTheCurrentFileFollowsTheRoots)
{
    const auto presets = factory().getParentDirectory(); // a user folder holding the factory sounds too
    const auto own = kelvotest::tempFile ("My Samples");
    makeFiles (factory().getChildFile ("Snare"), { "s.wav" });
    makeFiles (own.getChildFile ("Loops/Dusty"), { "d.wav" });
    makeFiles (own, { "top.wav" });
    makeFiles (kelvotest::tempFile ("Elsewhere"), { "e.wav" });
    browser->store.folders.addArray ({ presets.getFullPathName(), own.getFullPathName() });
    // Saved as well as set, so that memory and disk agree when the browser opens.
    browser->store.save();

    struct Case
    {
        juce::String file;
        int track;
        int place;
        juce::StringArray crumbs;
    };
    // User folders are numbered from 4, so the second one added is place 5. A file under both the
    // factory folder and a user folder counts as factory, and one under no root opens the imports.
    // An empty or relative path falls back to the track's factory folder; tracks 6 and 7 get the
    // factory root, without crumbs.
    const Case cases[] = {
        { factory().getChildFile ("Snare/s.wav").getFullPathName(), 1, BrowserListing::factory, { "Snare" } },
        { own.getChildFile ("Loops/Dusty/d.wav").getFullPathName(), 1, 5, { "Loops", "Dusty" } },
        { own.getChildFile ("top.wav").getFullPathName(), 1, 5, {} },
        { kelvotest::tempFile ("Elsewhere/e.wav").getFullPathName(), 1, BrowserListing::userImports, {} },
        { "", 3, BrowserListing::factory, { SampleBank::factoryFolder (3).getFileName() } },
        { "relative/x.wav", 2, BrowserListing::factory, { SampleBank::factoryFolder (2).getFileName() } },
        { "", 6, BrowserListing::factory, {} },
        { "", 7, BrowserListing::factory, {} },
    };
    // One browser serves all the cases, so opening it must also replace the crumbs left by the
    // case before.
    for (const auto& c : cases)
    {
        openAt (c.file, c.track);
        EXPECT_EQ (browser->place, c.place) << c.file << " on track " << c.track;
        EXPECT_EQ (browser->crumbs, c.crumbs) << c.file << " on track " << c.track;
    }
}

TEST_F (SampleBrowserView, UserImportsListsTheFiftyNewestDistinctLibraryFiles)
{
    SampleBank::Library library;
    for (int i = 0; i < 60; ++i)
    {
        SampleRef ref;
        ref.path = "/samples/s" + juce::String (i) + ".wav";
        library.entries[i % 8].add (ref);
        // Entries and times run in parallel within a slot, so both are added together. The times
        // rise with i, which makes s59 the newest of these sixty.
        library.times[i % 8].add (1000 + i);
    }
    SampleRef twice; // stored for two slots: listed once, at its newer time
    twice.path = "/samples/twice.wav";
    library.entries[0].add (twice);
    library.times[0].add (1);
    library.entries[5].add (twice);
    library.times[5].add (5000);
    SampleRef relative;
    relative.path = "relative.wav";
    library.entries[1].add (relative);
    // This has the newest time of all, yet it must not appear, because its path is not absolute.
    library.times[1].add (9000);
    SampleBank::writeLibrary (library);

    openAt ("/samples/not-in-any-root.wav");
    ASSERT_EQ (browser->place, BrowserListing::userImports);
    // The fifty are the twice-stored file at 5000 and the 49 newest others, s59 down to s11. Row k
    // therefore holds s(60 - k), which gives s11 in row 49.
    ASSERT_EQ (browser->rows.size(), 50u);
    EXPECT_EQ (browser->rows[0].path, "/samples/twice.wav");
    EXPECT_EQ (browser->rows[1].path, "/samples/s59.wav");
    EXPECT_EQ (browser->rows[49].path, "/samples/s11.wav");
    EXPECT_EQ (browser->rows[1].sub, "/samples");
    EXPECT_TRUE (browser->rows[1].missing) << "the file is gone but stays listed";
    auto names = rowNames();
    // This removes all matches, so a second listing of the file would leave 48 names.
    names.removeString ("twice");
    EXPECT_EQ (names.size(), 49) << "a path stored for two slots is listed once";
}

TEST_F (SampleBrowserView, OnlyTheLatestOfTwoQuickPlaceChangesIsShown)
{
    makeFiles (factory(), { "a.wav" });
    browser->store.favorites.add ("/fav/f.wav");
    kelvotest::HeldJobs held;
    // Set before the clicks, so that both listings wait here and the test decides which one
    // finishes first.
    browser->launchJob = held.launcher();
    MouseGestures (*browser).click (placeCentre (149.0f)); // Favorites
    MouseGestures (*browser).click (placeCentre (125.0f)); // then Factory
    ASSERT_EQ (held.jobs.size(), 2u);

    held.run (1);
    ASSERT_TRUE (pumpUntil ([this] { return ! browser->loading; }));
    held.run (0); // the first request's result comes last and is dropped
    // Nothing signals a dropped result, so the loop simply runs for a while to give it the chance
    // to arrive. Had it been taken, the row would be the favourite f.
    kelvotest::pumpFor (20);
    EXPECT_EQ (browser->place, BrowserListing::factory);
    EXPECT_EQ (rowNames(), juce::StringArray ("a"));
}

TEST_F (SampleBrowserView, ArrowKeysPickPlayableFilesAndStopAtTheEnds)
{
    const auto folder = factory().getChildFile ("Kick");
    makeFiles (folder, { "a.wav", "b.wav", "c.wav" });
    makeFiles (folder.getChildFile ("Sub"), { "x.wav" });
    openAt ("", 0);
    ASSERT_EQ (rowNames(), juce::StringArray ("Sub", "a", "b", "c"));

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (picks, juce::StringArray (folder.getChildFile ("a.wav").getFullPathName()))
        << "Down with nothing selected picks the first playable file";
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (picks.size(), 1) << "Up from the first file: nothing above but the folder";
    // These two picks go to b and c. The third press finds nothing further down and adds no pick,
    // but still counts as handled, so the total stays at 3.
    press (juce::KeyPress (juce::KeyPress::downKey));
    press (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::downKey))) << "taken at the end, too";
    EXPECT_EQ (picks.size(), 3);
    EXPECT_EQ (browser->selected, folder.getChildFile ("c.wav").getFullPathName());

    // Clearing the selection by hand shows the other starting point: Up then begins from the end
    // of the list.
    browser->selected.clear();
    press (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (picks[3], folder.getChildFile ("c.wav").getFullPathName()) << "Up with nothing selected: the last";
    EXPECT_FALSE (press (juce::KeyPress ('a'))) << "other keys go on to the window";
}

TEST_F (SampleBrowserView, ArrowKeysSkipMissingFilesAndScrollTheSelectionIntoView)
{
    juce::StringArray names;
    // All twenty are favourites, but f1 is never created on disk, so row 1 is listed as missing.
    for (int i = 0; i < 20; ++i)
        browser->store.favorites.add (kelvotest::tempFile ("f" + juce::String (i) + ".wav").getFullPathName());
    for (int i = 0; i < 20; ++i)
        if (i != 1)
            names.add ("f" + juce::String (i) + ".wav");
    makeFiles (kelvotest::Sandbox::home(), names);
    browser->store.save();
    openAt ("/nowhere/x.wav");
    MouseGestures (*browser).click (placeCentre (149.0f));
    waitListed();
    ASSERT_EQ (browser->rows.size(), 20u);

    press (juce::KeyPress (juce::KeyPress::downKey));
    press (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (picks[1], browser->rows[2].path) << "the missing second file is passed over";
    // The first two presses reached rows 0 and 2, so twelve more reach row 14. With 13 visible
    // rows the scroll must be 14 - 12 = 2.
    for (int i = 0; i < 12; ++i)
        press (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (browser->selected, browser->rows[14].path);
    EXPECT_EQ (browser->scroll, 2) << "the selection is the last visible row";
    // Thirteen steps lead from row 14 back to row 0, since row 1 is skipped again; the fourteenth
    // finds nothing above and changes nothing.
    for (int i = 0; i < 14; ++i)
        press (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (browser->selected, browser->rows[0].path);
    EXPECT_EQ (browser->scroll, 0);
}

TEST_F (SampleBrowserView, EscapeClosesOnceAndOnlyWithoutModifiers)
{
    openAt ("");
    // Tried first, while the browser is open: a combination with Shift is neither taken nor closes
    // it.
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (closes, 0);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (SampleBrowserView, PressesOutsideTheCardOrOnTheCrossClose)
{
    struct Case
    {
        juce::Point<float> at;
        bool closes;
    };
    // The points probe the card's edges: x 24 and 575 are inside while 23 and 576 are outside, and
    // y 73 is inside while 447 is outside. The last point is the cross, which closes although it
    // lies on the card.
    const Case cases[] = { { { 24.0f, 200.0f }, false }, { { 575.0f, 200.0f }, false }, { { 576.0f, 200.0f }, true },
                           { { 300.0f, 73.0f }, false }, { { 300.0f, 447.0f }, true },  { { 23.0f, 200.0f }, true },
                           { { 558.0f, 93.0f }, true } };
    for (const auto& c : cases)
    {
        // Opened again for each case, because the click before may have closed it; the count is
        // reset after that.
        openAt ("");
        closes = 0;
        MouseGestures (*browser).click (c.at);
        EXPECT_EQ (closes, c.closes ? 1 : 0) << c.at.toString();
        EXPECT_EQ (browser->isVisible(), ! c.closes) << c.at.toString();
    }
}

TEST_F (SampleBrowserView, StarringInFavoritesRemovesTheRowOnceRelisted)
{
    const auto a = kelvotest::tempFile ("a.wav"), b = kelvotest::tempFile ("b.wav");
    makeFiles (kelvotest::Sandbox::home(), { "a.wav", "b.wav" });
    browser->store.favorites.addArray ({ a.getFullPathName(), b.getFullPathName() });
    browser->store.save();
    openAt ("");
    MouseGestures (*browser).click (placeCentre (149.0f));
    waitListed();
    ASSERT_EQ (rowNames(), juce::StringArray ("a", "b"));

    MouseGestures (*browser).click (rowCentre (0, 541.0f));
    EXPECT_TRUE (picks.isEmpty()) << "the star does not pick";
    waitListed();
    EXPECT_EQ (rowNames(), juce::StringArray ("b"));
    // A second store reads the file from disk, which proves that the star was saved and not merely
    // changed in memory.
    BrowserStore saved;
    saved.load();
    EXPECT_EQ (saved.favorites, juce::StringArray (b.getFullPathName()));
}

TEST_F (SampleBrowserView, FolderRowsOpenOnADoubleClickAndTheBackChevronLeaves)
{
    makeFiles (factory().getChildFile ("Loops"), { "l.wav" });
    makeFiles (factory(), { "f.wav" });
    // Track 6 starts at the factory root, so both the folder and the file next to it are in the
    // list.
    openAt ("", 6);
    ASSERT_EQ (rowNames(), juce::StringArray ("Loops", "f"));
    MouseGestures (*browser).click (rowCentre (0));
    EXPECT_TRUE (browser->crumbs.isEmpty()) << "a single press on a folder does nothing";
    EXPECT_TRUE (picks.isEmpty());

    // A double click adds the folder's name to the crumbs and starts a new listing, hence the
    // wait.
    MouseGestures (*browser).doubleClick (rowCentre (0));
    waitListed();
    EXPECT_EQ (browser->crumbs, juce::StringArray ("Loops"));
    EXPECT_EQ (rowNames(), juce::StringArray ("l"));

    // The chevron takes the last crumb off, which leads back to the root here.
    MouseGestures (*browser).click ({ 186.0f, 89.0f });
    waitListed();
    EXPECT_TRUE (browser->crumbs.isEmpty());
    EXPECT_EQ (rowNames(), juce::StringArray ("Loops", "f"));
}

TEST_F (SampleBrowserView, APickKeepsTheBrowserOpenAndADoubleClickClosesIt)
{
    makeFiles (factory(), { "f.wav" });
    openAt ("", 6);
    // A single click picks and leaves the browser open, so several sounds can be tried in a row.
    MouseGestures (*browser).click (rowCentre (0));
    EXPECT_EQ (picks, juce::StringArray (factory().getChildFile ("f.wav").getFullPathName()));
    EXPECT_TRUE (browser->isVisible());

    MouseGestures (*browser).doubleClick (rowCentre (0, 541.0f));
    EXPECT_TRUE (browser->isVisible()) << "a double click on the star only stars";
    MouseGestures (*browser).doubleClick (rowCentre (0));
    EXPECT_FALSE (browser->isVisible());
    EXPECT_EQ (closes, 1);
}

TEST_F (SampleBrowserView, MissingFilesCanOnlyBeStarred)
{
    browser->store.favorites.add ("/gone/g.wav");
    browser->store.save();
    openAt ("");
    MouseGestures (*browser).click (placeCentre (149.0f));
    waitListed();
    // at() throws on an empty list, so a listing that failed ends the test here instead of reading
    // past the end.
    ASSERT_TRUE (browser->rows.at (0).missing);
    MouseGestures (*browser).click (rowCentre (0));
    MouseGestures (*browser).doubleClick (rowCentre (0));
    EXPECT_TRUE (picks.isEmpty());
    EXPECT_TRUE (browser->isVisible());
    // The star has to work on a missing file, as it is the way to get the dead entry out of the
    // favourites.
    MouseGestures (*browser).click (rowCentre (0, 541.0f));
    EXPECT_TRUE (browser->store.favorites.isEmpty());
}

TEST_F (SampleBrowserView, RemovingAUserFolderKeepsTheOpenPlace)
{
    for (const char* name : { "One", "Two", "Three" })
    {
        makeFiles (kelvotest::tempFile (name), { juce::String (name) + ".wav" });
        browser->store.folders.add (kelvotest::tempFile (name).getFullPathName());
    }
    browser->store.save();
    openAt (kelvotest::tempFile ("Three/Three.wav").getFullPathName());
    // The three folders are places 4, 5 and 6.
    ASSERT_EQ (browser->place, 6);

    MouseGestures (*browser).click ({ 155.0f, 223.0f + 12.0f }); // One's remove cross
    // Places count positions in the folder list, so removing an earlier folder must lower the open
    // place with it; left at 6, it would point past the end.
    EXPECT_EQ (browser->place, 5) << "Three stays open, one place lower";
    EXPECT_EQ (browser->store.folders.size(), 2);
    // The online flags belong to the folders by index, so the removed folder's flag has to go too.
    EXPECT_EQ (browser->online.size(), 2u);
    MouseGestures (*browser).click ({ 155.0f, 223.0f + 24.0f + 12.0f }); // Three's, now the open one
    // The open folder itself is gone now, so the browser falls back to Factory and lists it
    // afresh.
    EXPECT_EQ (browser->place, BrowserListing::factory);
    waitListed();
    BrowserStore saved;
    saved.load();
    EXPECT_EQ (saved.folders, juce::StringArray (kelvotest::tempFile ("Two").getFullPathName()));
}

TEST_F (SampleBrowserView, TheWheelScrollsOnlyWhenRowsOverflow)
{
    // Lists a folder with the given number of files, turns the wheel two steps down and one up,
    // and returns the scroll after each direction. It opens at n0, the first row, so the scroll
    // starts at 0.
    const auto wheelOver = [this] (int files)
    {
        const auto folder = kelvotest::tempFile ("w" + juce::String (files));
        juce::StringArray names;
        for (int i = 0; i < files; ++i)
            names.add ("n" + juce::String (i) + ".wav");
        makeFiles (folder, names);
        browser->store.folders = juce::StringArray (folder.getFullPathName());
        browser->store.save();
        openAt (folder.getChildFile ("n0.wav").getFullPathName());
        MouseGestures wheel (*browser);
        wheel.wheel ({ 300.0f, 200.0f }, -1.0f);
        wheel.wheel ({ 300.0f, 200.0f }, -1.0f);
        const int down = browser->scroll;
        wheel.wheel ({ 300.0f, 200.0f }, 1.0f);
        return std::pair<int, int> (down, browser->scroll);
    };
    // 13 rows just fit, so nothing moves. With 14 the limit is 1: the second step down is held
    // there and one step up returns to 0.
    EXPECT_EQ (wheelOver (13), std::make_pair (0, 0));
    EXPECT_EQ (wheelOver (14), std::make_pair (1, 0));
}

TEST_F (SampleBrowserView, FolderCheckMarksMissingFoldersAndIsDroppedWhenFoldersChanged)
{
    browser->store.folders.addArray (
        { kelvotest::tempFile ("Gone").getFullPathName(), kelvotest::Sandbox::home().getFullPathName() });
    browser->store.save();
    openAt ("");
    // The folder check is a job apart from the listing, so this waits for its flags and not for
    // `loading`.
    ASSERT_TRUE (pumpUntil ([this] { return browser->online == std::vector<bool> { false, true }; }));

    kelvotest::HeldJobs held;
    browser->launchJob = held.launcher();
    browser->open (0, "1", "Kick", "");
    ASSERT_EQ (held.jobs.size(), 2u); // the folder check, then the listing
    EXPECT_EQ (browser->online, (std::vector<bool> { true, true })) << "assumed there until checked";
    // Adds a folder while the check for the first two is still held. That check would report two
    // flags, the first of them false, for a list that now has three entries.
    browser->addFolderPath (kelvotest::tempFile ("Gone2").getFullPathName());
    held.run (0);
    kelvotest::pumpFor (20);
    EXPECT_EQ (browser->online, (std::vector<bool> { true, true, true })) << "a stale check changes nothing";
}

TEST_F (SampleBrowserView, AMissingRootShowsOfflineButAMissingSubFolderDoesNot)
{
    const auto unplugged = kelvotest::tempFile ("Unplugged").getFullPathName();
    browser->store.folders.add (unplugged);
    browser->store.save();
    // The place is found from the path alone, so a folder that does not exist can still be opened
    // and reported as offline.
    openAt (unplugged + "/x.wav");
    EXPECT_EQ (browser->place, BrowserListing::firstUserFolder);
    EXPECT_TRUE (browser->offline);

    // The root exists from here on while the track's folder inside it does not, which gives an
    // empty list and no offline mark.
    factory().createDirectory();
    openAt ("", 0); // inside the kick folder, which does not exist yet
    EXPECT_EQ (browser->crumbs.size(), 1);
    EXPECT_FALSE (browser->offline);
    EXPECT_TRUE (browser->rows.empty());
}

TEST_F (SampleBrowserView, DroppedFoldersBecomeUserFoldersAndFilesGoToTheWindow)
{
    const auto dropped = kelvotest::tempFile ("Dropped");
    makeFiles (dropped, { "d.wav" });
    makeFiles (kelvotest::Sandbox::home(), { "loose.wav" });
    juce::StringArray forwarded;
    browser->onFilesDropped = [&forwarded] (const juce::StringArray& files) { forwarded = files; };
    openAt ("");
    ASSERT_TRUE (browser->isInterestedInFileDrag ({ dropped.getFullPathName() }));

    // One drop carries both kinds: the folder is stored and opened, and the loose file is passed
    // on through the callback.
    browser->filesDropped ({ dropped.getFullPathName(), kelvotest::tempFile ("loose.wav").getFullPathName() }, 300,
                           300);
    // Passing on the file and listing the folder are separate results, so the wait covers both.
    ASSERT_TRUE (pumpUntil ([&] { return ! forwarded.isEmpty() && ! browser->loading; }));
    EXPECT_EQ (browser->store.folders, juce::StringArray (dropped.getFullPathName()));
    EXPECT_EQ (browser->place, BrowserListing::firstUserFolder);
    EXPECT_EQ (rowNames(), juce::StringArray ("d"));
    EXPECT_EQ (forwarded, juce::StringArray (kelvotest::tempFile ("loose.wav").getFullPathName()));
}

// A launcher that writes each argument it gets on a line of its own, so a test sees exactly what was run.
class RevealCommand : public SampleBrowserView
{
protected:
    void SetUp() override
    {
        // The base set-up empties the home and builds the browser, so the script has to be written
        // after it.
        SampleBrowserView::SetUp();
        script = kelvotest::tempFile ("record-args.sh");
        record = kelvotest::tempFile ("args.txt");
        // The line ending is given as a bare newline because the default would add carriage
        // returns, and the system would then look for an interpreter with one in its name. The two
        // false flags keep out UTF-16 and a byte order mark, which would stand before the #!.
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                    record.getFullPathName() + "'\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        // Holds just the script; the folder to be shown arrives as an argument after it.
        browser->revealProgram = juce::StringArray (script.getFullPathName());
    }

    juce::File script, record;
};

TEST_F (RevealCommand, HostileFolderNamesReachTheFileManagerAsOneArgumentAndRunNothing)
{
    // These are valid folder names that a shell would act on: two command substitutions, quotes
    // with a semicolon, and a leading dash. Any command among them that ran would leave a file
    // called pwned.
    const char* const names[] = { "$(touch pwned)", "`touch pwned`", "a\"b'c; touch pwned", "-rf ; touch pwned" };
    for (const char* name : names)
    {
        const auto folder = kelvotest::tempFile ("lib").getChildFile (name);
        makeFiles (folder, { "k.wav" });
        // Removed before each round, so the wait below cannot be satisfied by the previous name's
        // record.
        record.deleteFile();
        browser->store.favorites = juce::StringArray (folder.getChildFile ("k.wav").getFullPathName());
        browser->store.save();
        openAt ("");
        MouseGestures (*browser).click (placeCentre (149.0f));
        waitListed();
        MouseGestures (*browser).click (rowCentre (0, 520.0f));
        // The shell creates the file before the first argument is written, so existing is not
        // enough and the size is checked too.
        ASSERT_TRUE (pumpUntil ([this] { return record.existsAsFile() && record.getSize() > 0; })) << name;
        // The script writes one line for each argument, so a path split at its spaces would show
        // up as several lines.
        EXPECT_EQ (record.loadFileAsString(), folder.getFullPathName() + "\n") << name;
        EXPECT_TRUE (picks.isEmpty()) << "revealing does not pick";
    }
    // A relative touch writes to the directory its process runs in, so the likely ones are
    // searched once all the names have been through.
    for (const auto& where :
         { juce::File::getCurrentWorkingDirectory(), kelvotest::Sandbox::home(), kelvotest::tempFile ("lib") })
        EXPECT_FALSE (where.getChildFile ("pwned").exists()) << where.getFullPathName();
}
} // namespace
