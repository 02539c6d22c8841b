#include <gtest/gtest.h>

#include "samples/SampleBank.h"
#include "support/AudioFiles.h"
#include "support/BrowserJobs.h"
#include "support/EditorFixture.h"
#include "support/Mouse.h"
#include "support/MouseGestures.h"
#include "support/Sandbox.h"
#include "synthesis/DrumRecipe.h"

namespace
{
using kelvotest::pumpUntil;
using Status = SampleSlots::SampleStatus;

// A window whose browser and sample arrows are worked as a producer would; their jobs run for real unless a test
// holds them back.
class EditorBrowser : public kelvotest::EditorTest
{
protected:
    void TearDown() override
    {
        kelvotest::pumpFor (5);
        EditorTest::TearDown();
    }

    void selectTrack (int track) { setParam ("instrumentType", (float) track); }
    static juce::File sound (const juce::File& folder, const juce::String& name)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (kelvotest::writeSineFile (file, 48000.0, 1, 16, 0.05));
        return file;
    }
    // Loads a file into a track as a state would, and waits until the slot holds it.
    void loadInto (int track, const juce::File& file)
    {
        processor->setSlotSample (track, SampleRef::fromFile (file, SampleBank::presetsFolder(), -1.0), true);
        ASSERT_TRUE (pumpUntil ([&] { return processor->slots.getSlotStatus (track) == Status::ready; }));
    }
    // A recipe the engine renders: a sound of a real kind (a default Sound has no kind and renders nothing).
    static juce::String kickRecipe()
    {
        drum::Sound kick;
        kick.kind = drum::kKick;
        kick.name = "Stepped Kick";
        return drum::toRecipe (kick);
    }
    // Puts a synthesized sound without a file into a track, as the synthesis page does, and waits until it plays.
    void loadRecipe (int track)
    {
        SampleRef ref;
        ref.recipe = kickRecipe();
        processor->setSlotSample (track, ref, true);
        ASSERT_TRUE (pumpUntil ([&] { return processor->slots.getSlotStatus (track) == Status::ready; }));
    }
    // The recipe text the track's playable sound was rendered from; empty for an audio file.
    juce::String playingRecipe (int track)
    {
        const auto buffer = processor->slots.getPlayableBuffer (track);
        return buffer == nullptr ? juce::String() : buffer->recipe;
    }
    juce::String slotPath (int track) { return processor->slots.getSlotRef (track).path; }
    // Presses an arrow and waits for the slot to hold the expected file.
    void step (juce::TextButton& arrow, const juce::File& expected)
    {
        arrow.triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return juce::File (slotPath (selectedTrackNow())) == expected; }))
            << "expected " << expected.getFileName() << ", slot holds " << slotPath (selectedTrackNow());
    }
    int selectedTrackNow() { return editor().selectedTrack(); }
};

TEST_F (EditorBrowser, SampleNameOpensTheBrowserAtTheTracksFile)
{
    const auto file = sound (SampleBank::factoryFolder (3).getChildFile ("Tight"), "rim.wav");
    selectTrack (3);
    loadInto (3, file);
    editor().onSelectionChanged (0x5u, 0);

    editor().sampleButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    auto& browser = editor().browser;
    EXPECT_TRUE (browser.isVisible());
    EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (0, 0, 600, 520));
    EXPECT_EQ (browser.number, "2") << "track 3 shows as the second tab";
    EXPECT_EQ (browser.title, processor->getSlotName (3));
    EXPECT_EQ (browser.selected, file.getFullPathName());
    EXPECT_EQ (browser.crumbs, juce::StringArray (SampleBank::factoryFolder (3).getFileName(), "Tight"));
    ASSERT_TRUE (pumpUntil ([&] { return ! browser.loading; }));
    ASSERT_EQ (browser.rows.size(), 1u);

    EXPECT_TRUE (browser.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser.isVisible());
    EXPECT_EQ (editor().selectedSteps, 0u) << "closing the browser empties the step selection";
}

TEST_F (EditorBrowser, ARowClickLoadsTheFileAndShowsItSelected)
{
    const auto folder = SampleBank::factoryFolder (0);
    sound (folder, "a.wav");
    const auto b = sound (folder, "b.wav");
    editor().showSampleList();
    auto& browser = editor().browser;
    ASSERT_TRUE (pumpUntil ([&] { return ! browser.loading; }));
    ASSERT_EQ (browser.rows.size(), 2u);

    kelvotest::MouseGestures (browser).click ({ 300.0f, 125.0f + 24.0f + 12.0f });
    EXPECT_TRUE (pumpUntil ([&] { return juce::File (slotPath (0)) == b; })) << slotPath (0);
    EXPECT_EQ (browser.selected, b.getFullPathName());
    EXPECT_TRUE (browser.isVisible()) << "the browser stays open for the next pick";
}

TEST_F (EditorBrowser, ArrowsStepThroughTheFolderInNaturalOrderAndWrap)
{
    // Natural order of this folder: x 1, x 2, x 3 (a recipe file), x 10; the hidden file and the text are skipped.
    const auto folder = kelvotest::tempFile ("Steps");
    const auto x1 = sound (folder, "x 1.wav"), x2 = sound (folder, "x 2.wav"), x10 = sound (folder, "x 10.wav");
    const auto recipe = kelvotest::writeText (folder.getChildFile ("x 3.kvdrum"), kickRecipe());
    kelvotest::writeText (folder.getChildFile (".x 0.wav"), "hidden");
    kelvotest::writeText (folder.getChildFile ("notes.txt"), "not a sound");

    struct Case
    {
        const char* what;
        juce::File from;
        int direction;
        juce::File expected;
    };
    const Case cases[] = {
        { "forward from the last wraps to the first", x10, +1, x1 },
        { "backward from the first wraps to the last", x1, -1, x10 },
        { "forward in natural order", x1, +1, x2 },
        { "forward onto a recipe file", x2, +1, recipe },
        { "forward from a recipe file", recipe, +1, x10 },
        { "backward onto a recipe file", x10, -1, recipe },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        loadInto (0, c.from);
        step (c.direction > 0 ? editor().sampleNext : editor().samplePrev, c.expected);
        ASSERT_TRUE (pumpUntil ([&] { return processor->slots.getSlotStatus (0) == Status::ready; }));
        // A stepped-onto recipe file plays as a recipe, as a file saved by the synthesis page does.
        EXPECT_EQ (playingRecipe (0).isNotEmpty(), c.expected == recipe);
        EXPECT_TRUE (processor->slots.getSlotRef (0).recipe.isEmpty()) << "the slot names the file, not a copy";
    }
    EXPECT_TRUE (playingRecipe (0).contains ("name=Stepped Kick"));
}

TEST_F (EditorBrowser, ArrowsOnTheOnlyFileOfAFolderReloadIt)
{
    const auto only = sound (kelvotest::tempFile ("Single"), "one.wav");
    for (auto* arrow : { &editor().sampleNext, &editor().samplePrev })
    {
        loadInto (0, only);
        const auto before = processor->slots.getPlayableBuffer (0); // held, so a new buffer cannot reuse it
        ASSERT_NE (before, nullptr);
        processor->mailboxes.auditionSlot.store (-1);
        arrow->triggerClick();
        // The file is read again: a new buffer of the same file replaces the one it had.
        EXPECT_TRUE (pumpUntil (
            [&] {
                return processor->slots.getSlotStatus (0) == Status::ready &&
                       processor->slots.getPlayableBuffer (0) != before;
            }));
        EXPECT_EQ (juce::File (slotPath (0)), only);
        EXPECT_EQ (processor->slots.pendingAuditionSlot.load(), -1) << "a step loads without an audition";
        EXPECT_EQ (processor->mailboxes.auditionSlot.load(), -1);
    }
}

TEST_F (EditorBrowser, ArrowsFromARecipeOrAMissingFileStartAtTheFolderEnds)
{
    selectTrack (3);
    // A synthesized sound without a file steps into the track's factory folder: forward from its first file,
    // backward from its last.
    const auto factory = SampleBank::factoryFolder (3);
    const auto first = sound (factory, "a.wav"), last = sound (factory, "z.wav");
    sound (factory, "m.wav");
    loadRecipe (3);
    step (editor().sampleNext, first);
    loadRecipe (3);
    step (editor().samplePrev, last);

    // A current file that is gone from its folder: forward reaches the folder's first file, backward its last.
    const auto own = kelvotest::tempFile ("Own");
    const auto gone = sound (own, "m.wav"), ownFirst = sound (own, "a.wav"), ownLast = sound (own, "z.wav");
    loadInto (3, gone);
    gone.deleteFile();
    step (editor().sampleNext, ownFirst);
    loadInto (3, ownFirst);
    ownFirst.moveFileTo (own.getChildFile (".hidden.wav"));
    step (editor().samplePrev, ownLast);
}

TEST_F (EditorBrowser, ArrowsOnAUserTrackWithoutAFileDoNothing)
{
    sound (kelvotest::tempFile ("Anything"), "a.wav");
    selectTrack (7);
    kelvotest::HeldJobs held;
    editor().browser.launchJob = held.launcher();
    editor().sampleNext.triggerClick();
    editor().samplePrev.triggerClick();
    EXPECT_TRUE (held.jobs.empty()) << "no factory folder: nothing to list";
    EXPECT_TRUE (slotPath (7).isEmpty());
}

TEST_F (EditorBrowser, AFolderOfTenThousandFilesIsListedOnlyOnAJob)
{
    const auto big = SampleBank::factoryFolder (0);
    big.createDirectory();
    for (int i = 0; i < 10000; ++i)
        big.getChildFile ("hit " + juce::String (i) + ".wav").create();
    const auto chosen = sound (big, "hit 9500.wav");
    sound (big, "hit 9501.wav");
    loadInto (0, chosen);

    kelvotest::HeldJobs held;
    auto& browser = editor().browser;
    browser.launchJob = held.launcher();
    editor().showSampleList();
    editor().sampleNext.triggerClick();
    kelvotest::pumpFor (20);
    ASSERT_EQ (held.jobs.size(), 3u) << "the folder check, the listing and the step";
    EXPECT_TRUE (browser.loading) << "nothing was listed on the message thread";
    EXPECT_TRUE (browser.rows.empty());
    EXPECT_EQ (juce::File (slotPath (0)), chosen);

    held.run (1);
    ASSERT_TRUE (pumpUntil ([&] { return ! browser.loading; }));
    ASSERT_EQ (browser.rows.size(), 10000u);
    EXPECT_EQ (browser.rows[(size_t) browser.scroll + 6].path, chosen.getFullPathName());
    held.run (2);
    EXPECT_TRUE (pumpUntil ([&] { return juce::File (slotPath (0)).getFileName() == "hit 9501.wav"; }));
}
TEST_F (EditorBrowser, PaintsTheCardAndTheStarOfAStarredFile)
{
    const auto starred = sound (SampleBank::factoryFolder (0), "a.wav");
    editor().browser.store.toggleFavorite (starred.getFullPathName());
    editor().showSampleList();
    ASSERT_TRUE (pumpUntil ([this] { return ! editor().browser.loading; }));
    const auto image = window->paint();
    kelvotest::writeSnapshot (image, "sample-browser.png");

    const float scale = (float) image.getWidth() / 600.0f;
    const auto at = [&] (float x, float y) { return image.getPixelAt ((int) (x * scale), (int) (y * scale)); };
    EXPECT_EQ (at (300.0f, 400.0f).getARGB(), 0xff151515u) << "the card, below the list";
    const auto star = at (541.0f, 138.0f);
    EXPECT_GT (star.getRed(), 200);
    EXPECT_LT (star.getBlue(), 80) << "the first row's star is filled amber";
    EXPECT_LT (at (590.0f, 500.0f).getBrightness(), 0.2f) << "the window behind the card is dimmed";
}
} // namespace
