/*
 * Drives the editor's synthesis page with clicks at the centres of its laid-out parts and checks
 * what each choice leaves in the page, the track's sample slot, the trim parameters and the
 * sandboxed preset folder. A sound arrives asynchronously, so make() presses a part and then runs
 * the message loop until the page is no longer busy; the checks after it depend on that wait. From
 * there the tests end the session by use, cancel, save or closing the window, and compare the slot
 * with what it held before. A few call the editor directly to feed it results or names that a
 * click could not produce.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/AudioFiles.h"
#include "support/EditorFixture.h"
#include "support/MouseGestures.h"
#include "support/Sandbox.h"
#include "synthesis/DrumRecipe.h"

namespace
{
using kelvotest::MouseGestures;

// A window whose synthesis page is worked with the mouse; workers run for real and post their sounds back.
class EditorSynth : public kelvotest::EditorTest
{
protected:
    SynthPage& page() { return editor().synthPage; }
    // Searches the layout afresh on each call, so a click follows parts that have moved. An
    // unknown id records a failure and yields the origin, and the test runs on with a click at 0,
    // 0.
    juce::Point<float> centreOf (const juce::String& id)
    {
        for (const auto& part : page().layout())
            if (part.id == id)
                return part.area.getCentre();
        ADD_FAILURE() << "no part " << id;
        return {};
    }
    void press (const juce::String& id) { MouseGestures (page()).click (centreOf (id)); }
    void selectTrack (int track) { setParam ("instrumentType", (float) track); }
    // Presses MAKE NEW or TWEAK and waits for the worker's sound to be installed.
    void make (const juce::String& id)
    {
        // The shared generator starts from the same number before each press, so whatever draws
        // from it repeats from run to run.
        juce::Random::getSystemRandom().setSeed (1234);
        press (id);
        // A fatal assertion leaves only this helper, not the test that called it, so the caller's
        // later checks still run and may fail as a consequence.
        ASSERT_TRUE (page().busy);
        // The sound comes back as a posted message, so this thread has to dispatch messages;
        // merely sleeping would never deliver it. Each pass runs the loop for 10 ms, and the 5
        // second limit turns a worker that hangs into a failure.
        const auto until = juce::Time::getMillisecondCounter() + 5000;
        while (page().busy && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        ASSERT_FALSE (page().busy) << "the worker never answered";
    }
    SampleRef slotRef (int track) { return processor->slots.getSlotRef (track); }
    // Joins the name and track into a parameter id, "trimStart" and 6 giving "trimStart6", and
    // reads the normalised 0 to 1 value, the same scale the tests write with
    // setValueNotifyingHost.
    float trim (const char* id, int track)
    {
        return processor->parameters.getParameter (id + juce::String (track))->getValue();
    }
    // Only builds the path and creates nothing on disk, which lets a test put a plain file in its
    // place.
    juce::File kickFolder() { return kelvotest::Sandbox::documents().getChildFile ("Kelvo Presets/Synthesized/Kick"); }
};

TEST_F (EditorSynth, MakeNewInstallsARecipeAndUseKeepsIt)
{
    editor().toggleSynthPage();
    ASSERT_EQ (page().track, 0);
    EXPECT_EQ (page().kind, 0);
    EXPECT_FALSE (page().kindsShown);
    EXPECT_TRUE (editor().synthButton.on);
    // JUCE keeps a component's alpha in one byte, so 0.35 reads back as 89/255, about 0.349; the
    // tolerance covers that.
    EXPECT_NEAR (editor().modeSquares.getAlpha(), 0.35f, 0.005f);
    // Both start as true so that the check can pass only if the call below writes false into them.
    bool clicks = true, childClicks = true;
    editor().modeSquares.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks) << "the mode squares are inert while the page is open";

    make ("new");
    const auto ref = slotRef (0);
    ASSERT_TRUE (ref.recipe.startsWith ("kvdrum "));
    EXPECT_TRUE (ref.recipe.contains ("kind=kick"));
    EXPECT_EQ (editor().synthRecipe, ref.recipe);
    EXPECT_TRUE (page().soundName.startsWith ("Syn Kick ")) << page().soundName;
    EXPECT_EQ (page().statusText(), page().soundName.toUpperCase() + juce::String::fromUTF8 (" \xc2\xb7 ") +
                                        "NOT SAVED: stored in this project only");
    EXPECT_GT (page().soundSeconds, 0.0f);
    // The audition request may still be pending or may already have reached the mailbox, so slot 0
    // in either place counts.
    EXPECT_EQ (processor->mailboxes.auditionSlot.load() == 0 || processor->slots.pendingAuditionSlot.load() == 0, true)
        << "the new sound is auditioned";

    press ("use");
    EXPECT_EQ (page().track, -1);
    EXPECT_FALSE (page().isVisible());
    EXPECT_FALSE (editor().synthButton.on);
    EXPECT_FLOAT_EQ (editor().modeSquares.getAlpha(), 1.0f);
    EXPECT_EQ (slotRef (0).recipe, ref.recipe);
}

TEST_F (EditorSynth, CancelAfterMakeNewOnAnEmptyTrackEmptiesItAndRestoresTheTrims)
{
    selectTrack (6);
    ASSERT_TRUE (slotRef (6).isEmpty());
    // Moves both trims off the full range first, so that the reset by the new sound and the
    // restore by the cancel are each visible.
    processor->parameters.getParameter ("trimStart6")->setValueNotifyingHost (0.2f);
    processor->parameters.getParameter ("trimEnd6")->setValueNotifyingHost (0.7f);

    editor().toggleSynthPage();
    EXPECT_TRUE (page().kindsShown);
    press ("kind2");
    make ("new");
    EXPECT_TRUE (slotRef (6).recipe.contains ("kind=clap"));
    EXPECT_FLOAT_EQ (trim ("trimStart", 6), 0.0f);
    EXPECT_FLOAT_EQ (trim ("trimEnd", 6), 1.0f);

    press ("cancel");
    EXPECT_EQ (page().track, -1);
    EXPECT_TRUE (slotRef (6).isEmpty());
    EXPECT_FLOAT_EQ (trim ("trimStart", 6), 0.2f);
    EXPECT_FLOAT_EQ (trim ("trimEnd", 6), 0.7f);

    // The chip's kind is remembered for the track.
    editor().toggleSynthPage();
    EXPECT_EQ (page().kind, 2);
    // Nothing made: a cancel touches nothing.
    processor->parameters.getParameter ("trimEnd6")->setValueNotifyingHost (0.5f);
    // Toggling an open page closes it. The 0.5 was set after the page opened, so a restore of the
    // trims from opening time would show here as 0.7.
    editor().toggleSynthPage();
    EXPECT_EQ (page().track, -1);
    EXPECT_FLOAT_EQ (trim ("trimEnd", 6), 0.5f);
}

TEST_F (EditorSynth, TweakVariesTheCurrentSound)
{
    editor().toggleSynthPage();
    make ("new");
    const auto first = editor().synthRecipe;
    // make() seeds the generator alike for both presses, so the recipes must differ through the
    // tweak itself; the kind has to survive it.
    make ("vary");
    EXPECT_NE (editor().synthRecipe, first);
    EXPECT_TRUE (editor().synthRecipe.contains ("kind=kick"));
    EXPECT_EQ (slotRef (0).recipe, editor().synthRecipe);
}

TEST_F (EditorSynth, SaveWritesARecipeFileWithCrLfAndNumbersASecondSave)
{
    editor().toggleSynthPage();
    make ("new");
    press ("save");
    EXPECT_TRUE (page().saved);
    const auto file = kickFolder().getChildFile (page().soundName + ".kvdrum");
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("kvdrum "));
    EXPECT_TRUE (text.contains ("\r\nkind=kick\r\n"));
    // Once the CR LF pairs are gone, a lone LF is left only on the left-hand side: "a\r\nb\n"
    // would give "ab\n" against "ab" and fail.
    EXPECT_EQ (text.replace ("\r\n", ""), text.replace ("\r\n", "").removeCharacters ("\n")) << "every line ends CR LF";
    drum::Sound saved, made;
    ASSERT_TRUE (drum::fromRecipe (text, saved));
    ASSERT_TRUE (drum::fromRecipe (editor().synthRecipe, made));
    EXPECT_EQ (saved.values, made.values);
    EXPECT_EQ (slotRef (0).path, file.getFullPathName()) << "the slot now names the file";

    // Saves the same sound again by calling the editor directly. The name is already taken, so the
    // second file gets the suffix _2 and the first stays.
    editor().synthSave();
    const auto second = kickFolder().getChildFile (page().soundName + "_2.kvdrum");
    EXPECT_TRUE (second.existsAsFile());

    // The browser file lists the Synthesized folder once and the newest save as the first recent.
    BrowserStore stored;
    // A separate store loads the browser file itself, so the checks see what the saves wrote and
    // not the editor's own copy.
    stored.load();
    EXPECT_EQ (stored.folders, juce::StringArray (kickFolder().getParentDirectory().getFullPathName()));
    ASSERT_EQ (stored.recents.size(), 2);
    EXPECT_EQ (stored.recents[0], second.getFullPathName());
    EXPECT_EQ (editor().browser.selected, second.getFullPathName());

    // CANCEL after SAVE returns to the sound from before; the file stays.
    press ("cancel");
    EXPECT_TRUE (slotRef (0).isEmpty());
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (EditorSynth, ASaveThatCannotWriteFlashesAndChangesNothingElse)
{
    editor().toggleSynthPage();
    make ("new");
    const auto made = slotRef (0);
    // A plain file where the kind's folder should be: the folder cannot be made, so nothing can be written there.
    kelvotest::writeText (kickFolder(), "in the way");

    press ("save");
    const auto& flash = editor().sampleEditor.flash;
    EXPECT_EQ (flash[0], "COULDN'T SAVE IT");
    EXPECT_EQ (flash[1], "The library folder can't be written to");
    EXPECT_EQ (flash[2], page().soundName.toUpperCase()) << "the name the file would have had";

    EXPECT_FALSE (page().saved);
    EXPECT_TRUE (page().isVisible()) << "the page stays open for another try";
    EXPECT_EQ (slotRef (0).recipe, made.recipe) << "the slot keeps the unsaved sound";
    EXPECT_TRUE (slotRef (0).path.isEmpty());
    // A save that failed must leave the browser as it was, with no recent entry, no folder and no
    // selection pointing at a file that does not exist.
    EXPECT_TRUE (editor().browser.store.recents.isEmpty());
    EXPECT_TRUE (editor().browser.store.folders.isEmpty());
    EXPECT_TRUE (editor().browser.selected.isEmpty());
    EXPECT_TRUE (kickFolder().existsAsFile()) << "what was in the way is left alone";
}

TEST_F (EditorSynth, SavedFileNameIsOnePlainNameWhateverTheRecipeCalledItself)
{
    editor().toggleSynthPage();
    make ("new");
    struct Case
    {
        const char* name;
        const char* file;
    };
    // The order of the cases matters: the fourth expects Synthesized2 because the third has
    // already taken Synthesized.kvdrum. Separators and the tab become spaces, while leading parent
    // steps disappear altogether.
    for (const auto& c : { Case { "../../../evil", "evil.kvdrum" }, Case { "a/b\\c", "a b c.kvdrum" },
                           Case { "..", "Synthesized.kvdrum" }, Case { "", "Synthesized2.kvdrum" },
                           Case { "tab\there", "tab here.kvdrum" } })
    {
        drum::Sound sound;
        // The name travels inside the recipe text, so each round parses the current recipe, swaps
        // only the name and writes it back before saving.
        ASSERT_TRUE (drum::fromRecipe (editor().synthRecipe, sound));
        sound.name = c.name;
        editor().synthRecipe = drum::toRecipe (sound);
        editor().synthSave();
        EXPECT_TRUE (kickFolder().getChildFile (c.file).existsAsFile()) << c.name;
    }
    juce::Array<juce::File> everything;
    // Searches the whole sandbox home recursively, so a file that landed in any other folder there
    // is found too.
    kelvotest::Sandbox::home().findChildFiles (everything, juce::File::findFiles, true, "*.kvdrum");
    for (const auto& f : everything)
        EXPECT_EQ (f.getParentDirectory(), kickFolder()) << f.getFullPathName();
}

TEST_F (EditorSynth, StatusNamesTheRecipesFolderAfterAChipChange)
{
    selectTrack (7);
    editor().toggleSynthPage();
    make ("new"); // kick, the page's first kind
    // The chip now stands on kind 1 while the finished sound is still a kick; the save has to go
    // by the recipe.
    press ("kind1");
    press ("save");
    EXPECT_TRUE (page().statusText().endsWith (juce::String::fromUTF8 ("\xe2\x80\xba Kick"))) << page().statusText();
}

TEST_F (EditorSynth, AResultForAnotherTrackOrAClosedPageIsDropped)
{
    editor().toggleSynthPage();
    make ("new");
    SynthResult stale;
    // The result is marked valid and carries a working recipe, so its track, 3 while the page is
    // on 0, is the reason left to drop it.
    stale.track = 3;
    stale.valid = true;
    stale.recipe = editor().synthRecipe;
    stale.name = "Syn Snare 1111";
    editor().installSynthResult (stale);
    EXPECT_TRUE (slotRef (3).isEmpty());
    EXPECT_NE (page().soundName, "Syn Snare 1111");

    SynthResult refused;
    refused.track = 0;
    // No worker is running, so busy is raised by hand. A result for the page's own track must
    // lower it even when it brings no sound, or the page would stay waiting, and the sound already
    // in the slot must remain.
    page().busy = true;
    editor().installSynthResult (refused);
    EXPECT_FALSE (page().busy);
    EXPECT_NE (slotRef (0).recipe, juce::String());
}

TEST_F (EditorSynth, ClosingTheWindowWithThePageOpenRevertsAsCancelDoes)
{
    editor().toggleSynthPage();
    make ("new");
    ASSERT_FALSE (slotRef (0).isEmpty());
    // Only the window goes; the processor lives on, so slotRef() still works, while editor() and
    // page() must not be used after this.
    window.reset();
    EXPECT_TRUE (slotRef (0).isEmpty());
}

TEST_F (EditorSynth, ClosingTheWindowAfterUseKeepsTheSound)
{
    editor().toggleSynthPage();
    make ("new");
    press ("use");
    window.reset();
    EXPECT_TRUE (slotRef (0).recipe.contains ("kind=kick"));
}
} // namespace
