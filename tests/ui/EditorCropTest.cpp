/*
 * Drops and picks audio files longer than 30 seconds and checks the overlay that chooses which
 * 30-second window of them is loaded. Short files load straight away, while long ones go through
 * the editor's crop queue, which opens one at a time and posts a preview for the audio side to
 * play. ADD TO, Escape or a track switch ends a crop, and the outcome is read from the overlay,
 * the slot, the stored library and the stopPreview flag. Waveform data arrives from the
 * background, so the message loop has to run before it can be checked.
 */
#include "support/AllocationCounter.h"
#include "support/MouseGestures.h"
#include "ui/FileImportFixture.h"

namespace
{
using kelvotest::MouseGestures;

class EditorCrop : public kelvotest::FileImportTest
{
protected:
    CropOverlay& overlay() { return editor().cropOverlay; }
    void clickAddTo()
    {
        // The wait belongs to the click: callers read the slot or the next crop's title straight
        // after.
        MouseGestures (overlay()).click (CropOverlay::addButton().getCentre());
        settleFiles();
    }
    void runBlock()
    {
        juce::AudioBuffer<float> audio (2, 256);
        juce::MidiBuffer midi;
        processor->processBlock (audio, midi);
    }
};

TEST_F (EditorCrop, ALongFileDroppedWithAShortOneWaitsForTheShortOneThenOpens)
{
    selectTrack (3);
    const auto longFile = sound ("Jam session.wav", 45.0);
    const auto shortFile = sound ("Snap.wav", 2.0);
    drop (juce::StringArray (longFile.getFullPathName(), shortFile.getFullPathName()));

    EXPECT_EQ (slotRef (3).path, shortFile.getFullPathName());
    EXPECT_EQ (editor().cropFile, longFile);
    EXPECT_EQ (editor().cropTrack, 3);
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_EQ (overlay().getParentComponent(), &editor().content);
    EXPECT_EQ (overlay().title, "JAM SESSION");
    EXPECT_EQ (overlay().slotTitle, editor().slotTitle (3));
    ASSERT_EQ (overlay().lows.size(), 480u);
    EXPECT_NEAR (overlay().seconds, 45.0, 1e-6);
    // The overlay shows the whole file in 480 columns, so the 30 s window takes 480 * 30 / 45 =
    // 320 of them.
    EXPECT_FLOAT_EQ (overlay().boxWidth(), 320.0f);
    EXPECT_DOUBLE_EQ (overlay().start, 0.0) << "loud from the first column";
    ASSERT_NE (processor->slots.pendingPreview, nullptr) << "the window is previewed on arrival";
    EXPECT_NEAR (processor->slots.pendingPreview->numSamples, 30.0 * kRate, 1.0);
    EXPECT_FALSE (processor->mailboxes.stopPreview.load());
    EXPECT_TRUE (SampleBank::readLibrary().entries[3].size() == 1) << "the long file is not stored until added";
}

TEST_F (EditorCrop, AddToLoadsTheWindowAsACropAndStopsThePreview)
{
    selectTrack (0);
    drop (sound ("Jam session.wav", 45.0));
    ASSERT_FALSE (overlay().lows.empty());

    MouseGestures mouse (overlay());
    // With a box 320 of 480 units wide, its left edge can reach 160 at most, and 160 / 480 * 45 s
    // = 15 s.
    mouse.press ({ 460.0f, 250.0f }); // the box to the end: 15 s
    mouse.release ({ 460.0f, 250.0f });
    ASSERT_DOUBLE_EQ (overlay().start, 15.0);
    clickAddTo();

    EXPECT_FALSE (overlay().isVisible());
    EXPECT_EQ (editor().cropFile, juce::File());
    EXPECT_TRUE (processor->mailboxes.stopPreview.load()) << "the preview stops when the window is added";
    EXPECT_DOUBLE_EQ (slotRef (0).crop, 15.0);
    EXPECT_EQ (status (0), KelvoProcessor::SampleStatus::ready);
    EXPECT_EQ (editor().sampleButton.getButtonText(), "JAM SESSION @0:15");
    const auto entries = SampleBank::readLibrary().entries[0];
    ASSERT_EQ (entries.size(), 1);
    EXPECT_DOUBLE_EQ (entries[0].crop, 15.0);
}

TEST_F (EditorCrop, CancelSkipsToTheNextQueuedFileAndAddToOpensTheNextAtOnce)
{
    drop (juce::StringArray (sound ("First.wav", 40.0).getFullPathName(), sound ("Second.wav", 35.0).getFullPathName(),
                             sound ("Third.wav", 31.0).getFullPathName()));
    EXPECT_EQ (overlay().title, "FIRST");
    EXPECT_FLOAT_EQ (overlay().boxWidth(), 360.0f);
    // The open crop has already left the queue, so three files leave two waiting.
    EXPECT_EQ (editor().cropQueue.size(), 2);

    EXPECT_TRUE (overlay().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Read before settleFiles, which lets the second crop open and post a preview of its own.
    EXPECT_TRUE (processor->mailboxes.stopPreview.load());
    settleFiles();
    EXPECT_EQ (overlay().title, "SECOND");
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_TRUE (slotRef (0).isEmpty()) << "a cancelled file loads nothing";

    clickAddTo();
    EXPECT_EQ (overlay().title, "THIRD") << "the next file opens right after ADD TO";
    EXPECT_TRUE (slotRef (0).path.endsWith ("Second.wav"));
}

TEST_F (EditorCrop, ATrackSwitchOrUndoCancelsTheOpenCropAndTheQueue)
{
    drop (
        juce::StringArray (sound ("First.wav", 40.0).getFullPathName(), sound ("Second.wav", 35.0).getFullPathName()));
    ASSERT_TRUE (overlay().isVisible());
    selectTrack (5);
    // The step gives the editor a turn to notice the new track and cancel.
    window->step();
    EXPECT_FALSE (overlay().isVisible());
    EXPECT_EQ (editor().cropFile, juce::File());
    EXPECT_TRUE (editor().cropQueue.isEmpty());
    EXPECT_TRUE (processor->mailboxes.stopPreview.load());

    // A pending overview of a cancelled crop never reaches the overlay.
    selectTrack (0);
    editor().cropQueue.add (sound ("Third.wav", 33.0));
    // Starting and cancelling without running the message loop in between leaves the overview no
    // chance to arrive before the cancel.
    editor().startNextCrop();
    editor().cancelAllCrops();
    const auto until = juce::Time::getMillisecondCounter() + 300;
    while (juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_TRUE (overlay().lows.empty());
    EXPECT_FALSE (overlay().isVisible());
}

TEST_F (EditorCrop, AnUnreadableQueuedFileIsReportedAndTheNextFollows)
{
    editor().cropQueue.add (junk ("Broken.wav"));
    editor().cropQueue.add (sound ("Fine.wav", 33.0));
    editor().startNextCrop();
    settleFiles();
    // The flash holds a headline, a reason and the file's name in capitals without its extension.
    EXPECT_EQ (flash(),
               juce::StringArray ("CAN'T READ THIS FILE", "Not an audio format this system can open", "BROKEN"));
    EXPECT_EQ (overlay().title, "FINE");
    EXPECT_FALSE (overlay().lows.empty());
}

TEST_F (EditorCrop, AFileThatQuietensLateOpensWhereItIsLoudButNeverPastTheLastWindow)
{
    // 40 s of near silence with a loud ending from 35 s: the box can start at 10 s at most.
    juce::AudioBuffer<float> audio (1, (int) (40 * kRate));
    // A new AudioBuffer has undefined contents, so the quiet part must be cleared.
    audio.clear();
    for (int i = (int) (35 * kRate); i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.8f * (float) std::sin (i * 0.1));
    const auto file = kelvotest::Sandbox::home().getChildFile ("Late.wav");
    ASSERT_TRUE (kelvotest::writeAudioFile (file, audio, kRate, 16));
    drop (file);
    // Starting at the first loud sample, 35 s, would leave only 5 s for a 30 s window, so the
    // start is pulled back.
    EXPECT_DOUBLE_EQ (overlay().start, 10.0);
}

TEST_F (EditorCrop, PreviewsPostedFasterThanTheAudioRunsAreNeverFreedByIt)
{
    processor->prepareToPlay (48000.0, 256);
    drop (sound ("Jam session.wav", 45.0));
    runBlock();
    for (int round = 0; round < 3; ++round)
    {
        // The starts 0, 3, 6 and 9 s all fit below the 15 s limit, and no block runs between the
        // posts.
        for (int i = 0; i < 4; ++i)
            editor().auditionCrop (i * 3.0);
        // Counting begins after the four posts, so releases made by the posting side are left out
        // and only the block's own count.
        kelvotest::AllocationCounter counter;
        runBlock();
        EXPECT_EQ (counter.releaseCount(), 0) << "round " << round;
        EXPECT_NE (processor->slots.currentPreview, nullptr);
    }
    editor().finishCrop (false);
    kelvotest::AllocationCounter counter;
    runBlock();
    EXPECT_EQ (counter.releaseCount(), 0);
}

TEST_F (EditorCrop, ALongFilePickedInTheBrowserClosesItAndOpensTheCrop)
{
    editor().browser.setVisible (true);
    editor().useSampleFile (sound ("Long pick.wav", 45.0), true);
    EXPECT_FALSE (editor().browser.isVisible());
    EXPECT_EQ (overlay().title, "LONG PICK");
    // The title is set at once, but the waveform columns come from a background decode and need
    // the wait.
    settleFiles();
    EXPECT_FALSE (overlay().lows.empty());
}
} // namespace
