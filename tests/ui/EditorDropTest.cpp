/*
 * Drops files on the editor and follows them from the drag through to the slot, the sample button,
 * the browser's recent files and the track's library. Unusable paths are passed over, an occupied
 * track raises a question that keeps the paths in pendingDrop, and decoding runs in the background
 * for the track that was selected. Tests that call drop check the settled result, while those that
 * call filesDropped look at the state in between and must call settleFiles or run the message loop
 * themselves to go further.
 */
#include "ui/FileImportFixture.h"

namespace
{
using kelvotest::Sandbox;

class EditorDrop : public kelvotest::FileImportTest
{
protected:
    SliceSettings& slices (int track) { return processor->effects.sliceSettings[track]; }
    // Each call gives a copy of the stored entries, so a test must call again after another drop.
    juce::Array<SampleRef> library (int track) { return SampleBank::readLibrary().entries[track]; }
};

TEST_F (EditorDrop, OneFileOnAnEmptyTrackLoadsItAndRecordsIt)
{
    selectTrack (3);
    // Settings of an earlier sound are put in place first, since only values away from the
    // expected ones can show that loading resets them.
    slices (3).sensitivity.store (0.9f);
    slices (3).groove.store (0.2f);
    setParam ("trimStart3", 0.4f);
    setParam ("resynth3", 1.0f);
    const auto file = sound ("Loops/Kick two.wav", 2.0);

    drop (file);
    EXPECT_EQ (status (3), KelvoProcessor::SampleStatus::ready);
    EXPECT_EQ (slotRef (3).path, file.getFullPathName());
    EXPECT_EQ (editor().sampleButton.getButtonText(), "KICK TWO");
    EXPECT_FLOAT_EQ (slices (3).sensitivity.load(), 0.5f);
    EXPECT_FLOAT_EQ (slices (3).groove.load(), 1.0f);
    EXPECT_FLOAT_EQ (paramValue ("trimStart3"), 0.0f);
    EXPECT_FLOAT_EQ (paramValue ("resynth3"), 0.0f) << "a new sound starts without resynthesis";

    // A second store, loaded afresh, shows that the recent file was written out and not just held
    // by the open browser.
    BrowserStore stored;
    stored.load();
    ASSERT_FALSE (stored.recents.isEmpty());
    EXPECT_EQ (stored.recents[0], file.getFullPathName());
    EXPECT_TRUE (BrowserStore::file().getParentDirectory().getFileName() == "Kelvo");
    EXPECT_EQ (editor().browser.selected, file.getFullPathName());
    const auto entries = library (3);
    ASSERT_EQ (entries.size(), 1);
    EXPECT_EQ (entries[0].path, file.getFullPathName());
    EXPECT_LT (editor().lastUserInputMs, editor().nowMs() + 1.0);
    EXPECT_GT (editor().lastUserInputMs, 0.0);
}

TEST_F (EditorDrop, OnlyAudioAndRecipeFilesOutsideTheExportFoldersAreTaken)
{
    const auto wav = sound ("a.wav", 0.5);
    const auto text = kelvotest::writeText (Sandbox::home().getChildFile ("notes.txt"), "hello");
    // A directory with an audio extension shows that the name alone is not enough.
    const auto folder = Sandbox::home().getChildFile ("Folder.wav");
    folder.createDirectory();
    const auto exportFolder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Kelvo Export 2026-01-01 10-00-00");
    exportFolder.createDirectory();
    const auto exported = exportFolder.getChildFile ("Kick.wav");
    // Real audio goes into the export folder, so the refusal can come only from where the file
    // lies.
    ASSERT_TRUE (kelvotest::writeSineFile (exported, kRate, 1, 16, 0.5));
    // The capital extension must be accepted too, so matching ignores case.
    const auto recipe = kelvotest::writeText (Sandbox::home().getChildFile ("Snare.KVDRUM"), "kvdrum 1");

    struct Case
    {
        juce::StringArray paths;
        bool taken;
    };
    // One usable path is enough for the whole drag to be taken, as the last case shows; an empty
    // list and a missing file are refused.
    const Case cases[] = {
        { {}, false },
        { juce::StringArray (text.getFullPathName()), false },
        { juce::StringArray (folder.getFullPathName()), false },
        { juce::StringArray (exported.getFullPathName()), false },
        { juce::StringArray (Sandbox::home().getChildFile ("gone.wav").getFullPathName()), false },
        { juce::StringArray (recipe.getFullPathName()), true },
        { juce::StringArray (text.getFullPathName(), wav.getFullPathName()), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (editor().isInterestedInFileDrag (c.paths), c.taken) << c.paths.joinIntoString (" + ");
    // The folder can go only after the loop, or the exported file would be refused for being
    // missing.
    exportFolder.deleteRecursively();

    drop (juce::StringArray (text.getFullPathName(), folder.getFullPathName()));
    EXPECT_TRUE (slotRef (0).isEmpty()) << "nothing to take: the drop changes nothing";
    EXPECT_TRUE (flash()[0].isEmpty());
    drop (juce::StringArray (text.getFullPathName(), wav.getFullPathName()));
    EXPECT_EQ (slotRef (0).path, wav.getFullPathName());
    EXPECT_TRUE (flash()[0].isEmpty()) << "the text file is passed over without a message";
}

TEST_F (EditorDrop, TheHighlightNamesTheSelectedTrackUntilTheDragLeavesOrDrops)
{
    selectTrack (3);
    const juce::StringArray files (sound ("a.wav", 0.5).getFullPathName());
    editor().fileDragEnter (files, 10, 10);
    EXPECT_TRUE (editor().sampleEditor.dropActive);
    EXPECT_EQ (editor().sampleEditor.dropTitle, editor().slotTitle (3));
    editor().fileDragExit (files);
    EXPECT_FALSE (editor().sampleEditor.dropActive);
    EXPECT_TRUE (editor().sampleEditor.dropTitle.isEmpty());
    // A second drag is ended by a drop instead, which must clear the highlight without any
    // fileDragExit.
    editor().fileDragEnter (files, 10, 10);
    drop (files);
    EXPECT_FALSE (editor().sampleEditor.dropActive);
}

TEST_F (EditorDrop, SeveralGoodFilesLoadTheFirstAndStoreEachOnceInTheTracksLibrary)
{
    selectTrack (2);
    const juce::StringArray files (sound ("one.wav", 0.5).getFullPathName(), sound ("two.wav", 0.5).getFullPathName(),
                                   sound ("three.wav", 0.5).getFullPathName());
    drop (files);
    EXPECT_EQ (slotRef (2).path, files[0]);
    auto entries = library (2);
    ASSERT_EQ (entries.size(), 3);

    // The same files again, onto the now occupied track: replaced after asking.
    editor().filesDropped (files, 0, 0);
    ASSERT_EQ (editor().slicePrompt.kind, 4);
    editor().slicePrompt.onReplaceSample (2);
    settleFiles();
    entries = library (2);
    ASSERT_EQ (entries.size(), 3) << "one entry per file, however often it is dropped";
    juce::StringArray paths;
    for (const auto& e : entries)
        paths.add (e.path);
    for (const auto& f : files)
        EXPECT_TRUE (paths.contains (f)) << f;
}

TEST_F (EditorDrop, AnOccupiedTrackAsksBeforeItsSoundIsReplaced)
{
    selectTrack (1);
    const auto before = sound ("before.wav", 0.5);
    drop (before);
    const juce::StringArray next (sound ("next.wav", 0.5).getFullPathName());

    // Starting from another mode lets the test see that the question brings back the sample view,
    // mode 0.
    editor().setMode (3);
    editor().filesDropped (next, 0, 0);
    auto& prompt = editor().slicePrompt;
    EXPECT_EQ (prompt.kind, 4);
    EXPECT_EQ (prompt.track, 1);
    EXPECT_EQ (prompt.detail, "THE CURRENT SAMPLE WILL BE DISCARDED");
    EXPECT_FALSE (prompt.sliceHint);
    EXPECT_EQ (editor().getMode(), 0) << "the question is asked over the sample view";
    EXPECT_EQ (processor->editorMode.load(), 0);
    EXPECT_EQ (editor().pendingDrop, next);
    EXPECT_EQ (slotRef (1).path, before.getFullPathName()) << "nothing changes before the answer";

    // KEEP closes the question without an answer: nothing changes.
    prompt.kind = 0;
    prompt.track = -1;
    EXPECT_EQ (slotRef (1).path, before.getFullPathName());

    // With resynthesis on there is more to lose, and the wording of the second question must say
    // so.
    setParam ("resynth1", 1.0f);
    editor().filesDropped (next, 0, 0);
    EXPECT_EQ (prompt.detail, "THE CURRENT SAMPLE AND ITS RESYNTHESIS WILL BE LOST");
    prompt.onReplaceSample (1);
    settleFiles();
    EXPECT_EQ (slotRef (1).path, next[0]);
    EXPECT_TRUE (editor().pendingDrop.isEmpty());
}

TEST_F (EditorDrop, ARecipeSoundCountsAsOccupied)
{
    SampleRef recipe;
    // Only the recipe text is set, so a slot without a file path must still count as holding a
    // sound.
    recipe.recipe = "kvdrum 1\nkind=kick";
    processor->setSlotSample (0, recipe, true);
    editor().filesDropped (juce::StringArray (sound ("a.wav", 0.5).getFullPathName()), 0, 0);
    EXPECT_EQ (editor().slicePrompt.kind, 4);
}

TEST_F (EditorDrop, AReplaceAnsweredAfterATrackSwitchDropsTheFiles)
{
    selectTrack (1);
    const auto before = sound ("before.wav", 0.5);
    drop (before);
    editor().filesDropped (juce::StringArray (sound ("next.wav", 0.5).getFullPathName()), 0, 0);
    selectTrack (2);
    // The answer names track 1 while track 2 is selected; the files must reach neither, as the
    // drop was meant for a track no longer shown.
    editor().slicePrompt.onReplaceSample (1);
    settleFiles();
    EXPECT_EQ (slotRef (1).path, before.getFullPathName());
    EXPECT_TRUE (slotRef (2).isEmpty());
    EXPECT_TRUE (editor().pendingDrop.isEmpty()) << "the dropped paths are thrown away";
}

TEST_F (EditorDrop, FailuresAreReportedOverTheWaveform)
{
    // An 11-minute file at a low rate stays small.
    const auto tooLong = sound ("Field recording.wav", 660.0, 1000.0);
    const auto a = junk ("a.wav"), b = junk ("b.wav");

    // Failures with the same reason share one message, with a count in the headline and the names
    // joined.
    drop (juce::StringArray (a.getFullPathName(), b.getFullPathName()));
    EXPECT_EQ (flash(), juce::StringArray ("2 FILES NOT ADDED", "Not an audio format this system can open", "A, B"));

    drop (tooLong);
    EXPECT_EQ (flash(), juce::StringArray ("SAMPLE TOO LONG", "Max 10 minutes to choose from", "FIELD RECORDING"));
    EXPECT_TRUE (slotRef (0).isEmpty());

    // A good file among failures still loads.
    const auto good = sound ("good.wav", 0.5);
    // Track 0 is still empty after the failures, so this drop loads without asking first.
    drop (juce::StringArray (a.getFullPathName(), good.getFullPathName()));
    EXPECT_EQ (slotRef (0).path, good.getFullPathName());
    EXPECT_EQ (flash(), juce::StringArray ("CAN'T READ THIS FILE", "Not an audio format this system can open", "A"));
}

TEST_F (EditorDrop, TheDecodeRunsOffTheMessageThreadAndADropForAnotherTrackIsDropped)
{
    selectTrack (4);
    editor().filesDropped (juce::StringArray (sound ("a.wav", 2.0).getFullPathName()), 0, 0);
    // The message loop has not been run since the drop, so the decode is still counted as pending.
    EXPECT_EQ (editor().filesDecoding, 1) << "the drop returns before the file is decoded";
    EXPECT_TRUE (slotRef (4).isEmpty());
    // The switch comes while the decode is pending; its result must be discarded, and not loaded
    // into track 5 either.
    selectTrack (5);
    settleFiles();
    EXPECT_TRUE (slotRef (4).isEmpty());
    EXPECT_TRUE (slotRef (5).isEmpty());
}

TEST_F (EditorDrop, TheWindowClosingWhileFilesDecodeIsHarmless)
{
    editor().filesDropped (juce::StringArray (sound ("a.wav", 2.0).getFullPathName()), 0, 0);
    // The editor goes while its decode may still run; the processor stays, so the slot can be read
    // afterwards.
    window.reset();
    const auto until = juce::Time::getMillisecondCounter() + 500;
    // Half a second of dispatching lets a late result arrive with no editor left to receive it.
    while (juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_TRUE (slotRef (0).isEmpty());
}
} // namespace
