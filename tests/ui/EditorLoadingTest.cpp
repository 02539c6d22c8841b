/*
 * Runs the editor's file loading against a sandboxed home folder: using a picked file, finding a
 * missing one again, and the library's list of folder moves. SetUp replaces the file chooser with
 * a stub that calls back inside the request, so a test sets `answer` first and can read the
 * library as soon as locateSample() returns. Sample loads finish later, so settleFiles() or a wait
 * has to come before a slot's status is read as ready or missing.
 */
#include "ui/FileImportFixture.h"

namespace
{
using kelvotest::Sandbox;

// The locate dialog is answered by the test: each request records its title and patterns and gets `answer`.
class EditorLoading : public kelvotest::FileImportTest
{
protected:
    // The stub reads `answer` at the time of the request, so a test may set it at any point before
    // the locate call. The lambda holds `this`, which ties the editor's chooser to the fixture's
    // lifetime.
    void SetUp() override
    {
        FileImportTest::SetUp();
        editor().openChooser =
            [this] (juce::FileChooser&, const juce::String& title, int flags, KelvoEditor::ChooserAnswer done)
        {
            ++asked;
            askedTitle = title;
            askedFlags = flags;
            done (answer);
        };
    }
    // Points a slot at a file that is not there and lets the loader find it missing.
    void missing (int track, const juce::String& relative)
    {
        // The wait matters because the slot turns missing only after the loader has looked for the
        // file. A failed ASSERT here leaves this helper, not the test that called it.
        processor->setSlotSample (track, SampleRef::fromFile (Sandbox::home().getChildFile (relative), {}, -1.0), true);
        ASSERT_TRUE (processor->slots.samplesSettled.wait (10000));
        ASSERT_EQ (status (track), KelvoProcessor::SampleStatus::missing) << relative;
    }
    juce::String home (const juce::String& relative)
    {
        return Sandbox::home().getChildFile (relative).getFullPathName();
    }

    // Left unset, this is an empty juce::File, which is what a dismissed dialog hands back.
    juce::File answer;
    int asked = 0;
    int askedFlags = 0;
    juce::String askedTitle;
};

TEST_F (EditorLoading, APickedFileLoadsWithItsTrimsResetAndPlaysOnce)
{
    selectTrack (6);
    // The trims and the groove start away from the values a pick resets them to (0, 1 and 1), so
    // the checks below can tell a reset from an untouched setting. The resynthesis setting must
    // survive instead.
    setParam ("trimStart6", 0.3f);
    setParam ("trimEnd6", 0.6f);
    setParam ("resynth6", 1.0f);
    processor->effects.sliceSettings[6].groove.store (0.0f);
    const auto file = sound ("Picks/Clave.wav", 1.0);

    editor().useSampleFile (file, true);
    EXPECT_EQ (slotRef (6).path, file.getFullPathName());
    // Auditioned once it is installed: waiting for the load, or already handed to the audio thread.
    EXPECT_TRUE (processor->slots.pendingAuditionSlot.load() == 6 || processor->mailboxes.auditionSlot.load() == 6);
    EXPECT_FALSE (processor->mailboxes.auditionViaTrack.load());
    EXPECT_FLOAT_EQ (paramValue ("trimStart6"), 0.0f);
    EXPECT_FLOAT_EQ (paramValue ("trimEnd6"), 1.0f);
    EXPECT_FLOAT_EQ (processor->effects.sliceSettings[6].groove.load(), 1.0f);
    EXPECT_FLOAT_EQ (paramValue ("resynth6"), 1.0f) << "a pick keeps the resynthesis settings";
    // The button shows the file name without its extension, in capitals: Clave.wav becomes CLAVE.
    EXPECT_EQ (editor().sampleButton.getButtonText(), "CLAVE");
    EXPECT_EQ (editor().browser.selected, file.getFullPathName());
    EXPECT_EQ (editor().browser.store.recents[0], file.getFullPathName());
    // Both flags are read before settleFiles(), so they describe the state right after the call
    // and not the finished load.
    EXPECT_TRUE (editor().pendingPostLoad[6].gate);
    EXPECT_TRUE (editor().pendingTempoGuess[6].armed);
    EXPECT_TRUE (SampleBank::readLibrary().entries[6].isEmpty()) << "a pick adds nothing to the library";
    settleFiles();
    EXPECT_EQ (status (6), KelvoProcessor::SampleStatus::ready);

    // A stepped file is not auditioned.
    processor->slots.pendingAuditionSlot.store (-1);
    // Either mailbox may still hold 6 from the first pick. With both at -1, a value other than -1
    // below could come only from the second call.
    processor->mailboxes.auditionSlot.store (-1);
    editor().useSampleFile (sound ("Picks/Cowbell.wav", 1.0), false);
    EXPECT_EQ (processor->slots.pendingAuditionSlot.load(), -1);
    EXPECT_EQ (processor->mailboxes.auditionSlot.load(), -1);
    // Stepping skips the audition but still enters the recent files: Clave and Cowbell make two.
    EXPECT_EQ (editor().browser.store.recents.size(), 2);
}

TEST_F (EditorLoading, AnUnreadablePickIsReportedAndClosesTheBrowser)
{
    // Shown first, so that the hidden state below is the work of the failed pick.
    editor().browser.setVisible (true);
    editor().useSampleFile (junk ("Picks/Broken.wav"), true);
    EXPECT_FALSE (editor().browser.isVisible());
    EXPECT_EQ (flash(),
               juce::StringArray ("CAN'T READ THIS FILE", "Not an audio format this system can open", "BROKEN"));
    EXPECT_TRUE (slotRef (0).isEmpty());
    EXPECT_EQ (processor->mailboxes.auditionSlot.load(), -1);
}

TEST_F (EditorLoading, LocatingAMovedFileRemapsItsFolderForEveryMissingSample)
{
    const auto newSnare = sound ("New Drums/Kits/Snare 1.wav", 0.5);
    // Slot 5 finds this file once the move is recorded: Old Drums/Kits/Hat.wav becomes New
    // Drums/Kits/Hat.wav.
    sound ("New Drums/Kits/Hat.wav", 0.5);
    sound ("New Drums2/Kits/Hat.wav", 0.5); // would be found by a remap that ignores folder boundaries
    missing (3, "Old Drums/Kits/Snare 1.wav");
    missing (5, "Old Drums/Kits/Hat.wav");
    missing (6, "Old Drums2/Kits/Hat.wav");
    SampleBank::addToLibrary (3, slotRef (3));
    SampleBank::addToLibrary (4, slotRef (3)); // another slot's entry of the same file stays

    selectTrack (3);
    answer = newSnare;
    // The old and the chosen path share the tail Kits/Snare 1.wav, so what is recorded is the part
    // that differs: Old Drums to New Drums. One answer therefore serves slot 5 as well.
    editor().sampleEditor.onLocate();
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (askedTitle, "Where is Snare 1.wav?");
    EXPECT_TRUE ((askedFlags & juce::FileBrowserComponent::openMode) != 0);
    EXPECT_TRUE ((askedFlags & juce::FileBrowserComponent::canSelectFiles) != 0);
    settleFiles();

    EXPECT_EQ (status (3), KelvoProcessor::SampleStatus::ready);
    EXPECT_EQ (slotRef (3).path, newSnare.getFullPathName());
    EXPECT_EQ (status (5), KelvoProcessor::SampleStatus::ready) << "found through the recorded move";
    EXPECT_EQ (status (6), KelvoProcessor::SampleStatus::missing) << "Old Drums2 is not below Old Drums";

    auto library = SampleBank::readLibrary();
    ASSERT_EQ (library.moves.size(), 1);
    EXPECT_EQ (library.moves[0].from, home ("Old Drums"));
    EXPECT_EQ (library.moves[0].to, home ("New Drums"));
    ASSERT_EQ (library.entries[3].size(), 1);
    EXPECT_EQ (library.entries[3][0].path, newSnare.getFullPathName());
    EXPECT_EQ (library.entries[4][0].path, home ("Old Drums/Kits/Snare 1.wav"));

    // The same move again is kept once.
    processor->setSlotSample (3, SampleRef::fromFile (juce::File (home ("Old Drums/Kits/Snare 1.wav")), {}, -1.0),
                              true);
    // Slot 3 points at the old path again and `answer` still holds the new snare, so this repeats
    // the move already on record.
    editor().locateSample (3);
    library = SampleBank::readLibrary();
    EXPECT_EQ (library.moves.size(), 1);
}

TEST_F (EditorLoading, ARenamedChoiceRecordsTheFileItselfAndACropIsKept)
{
    const auto chosen = sound ("Elsewhere/Other name.wav", 0.5);
    // The last argument is the crop, which must carry over to the chosen file. Loop.wav and Other
    // name.wav share no tail, so the move runs from whole path to whole path.
    auto old = SampleRef::fromFile (juce::File (home ("Gone/Loop.wav")), {}, 12.5);
    processor->setSlotSample (0, old, true);
    answer = chosen;
    editor().locateSample (0);
    EXPECT_DOUBLE_EQ (slotRef (0).crop, 12.5);
    const auto library = SampleBank::readLibrary();
    ASSERT_EQ (library.moves.size(), 1);
    EXPECT_EQ (library.moves[0].from, home ("Gone/Loop.wav"));
    EXPECT_EQ (library.moves[0].to, chosen.getFullPathName());
}

TEST_F (EditorLoading, ADismissedDialogChangesNothingAndTheMovesStayTwentyAtMost)
{
    missing (2, "Lost/a.wav");
    answer = juce::File();
    editor().locateSample (2);
    // Nothing has written the library so far in this test, so a file here would mean that the
    // dismissed dialog recorded something.
    EXPECT_FALSE (SampleBank::libraryFile().exists());
    EXPECT_EQ (status (2), KelvoProcessor::SampleStatus::missing);

    // Rounds 0 to 24 record 25 different moves. The newest goes in front and the list stops at 20,
    // so index 0 is Old24, index 19 is Old5, and Old0 to Old4 have dropped out.
    for (int i = 0; i < 25; ++i)
    {
        processor->setSlotSample (
            2, SampleRef::fromFile (juce::File (home ("Old" + juce::String (i) + "/a.wav")), {}, -1.0), true);
        // No file is created at this path: the move is recorded from the two paths alone.
        answer = juce::File (home ("New" + juce::String (i) + "/a.wav"));
        editor().locateSample (2);
    }
    const auto moves = SampleBank::readLibrary().moves;
    ASSERT_EQ (moves.size(), 20);
    EXPECT_EQ (moves[0].from, home ("Old24")) << "newest first";
    EXPECT_EQ (moves[19].from, home ("Old5"));
}

TEST_F (EditorLoading, TheAnswerOfAClosedWindowIsIgnored)
{
    std::function<void (const juce::File&)> late;
    // Keeps the callback instead of running it, so that it can outlive the window it belongs to.
    editor().openChooser = [&] (juce::FileChooser&, const juce::String&, int, KelvoEditor::ChooserAnswer done)
    { late = done; };
    editor().locateSample (0);
    window.reset();
    // Has to be an ASSERT, as calling an empty std::function would throw.
    ASSERT_TRUE (late != nullptr);
    late (sound ("x.wav", 0.5));
    EXPECT_TRUE (slotRef (0).isEmpty());
}
} // namespace
