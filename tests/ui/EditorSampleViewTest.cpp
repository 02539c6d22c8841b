/*
 * Checks how the editor keeps its sample view, step pattern and slot notices in line with the
 * processor. A typical test puts a generated sound in a slot, sets parameters, slices or slot
 * state, calls a sync method on the editor and then reads the view, the pattern or the parameters
 * back. Gestures travel the other way: simulated mouse input on the view ends up in parameters,
 * step locks, slices or envelope points. Nothing syncs by itself between those calls, so a changed
 * zoom or sound has to be followed by a sync before pixel positions are taken from the view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include "support/DrumLoop.h"
#include "support/EditorFixture.h"
#include "support/GestureCounter.h"
#include "support/MouseGestures.h"
#include "support/RepaintProbe.h"

namespace
{
using kelvotest::Hit;
using kelvotest::GestureCounter;
using kelvotest::MouseGestures;

// A processor and its window with a sound on the selected track; the sample view is worked with the mouse.
class EditorSampleView : public kelvotest::EditorTest
{
protected:
    // Zero-based index into the per-track arrays; the same number is appended to parameter ids, as
    // in "trimEnd6".
    static constexpr int kTrack = 6;

    // The base class has to run first, because the processor and the editor used below come from
    // it. Selecting the track matters as well: several editor methods act on the selected track
    // alone. The fixed size gives the literal pixel positions in the gestures a known view to land
    // in.
    void SetUp() override
    {
        EditorTest::SetUp();
        stopSlotWorkers();
        setParam ("instrumentType", (float) kTrack);
        view().setSize (400, 116);
    }

    SampleEditor& view() { return editor().sampleEditor; }
    SliceSettings& slices() { return processor->effects.sliceSettings[kTrack]; }
    KelvoEditor& ed() { return editor(); }

    // Hands the same pointer back, so a test can install a sound in one expression and still hold
    // a reference to it or compare its address.
    SampleBuffer::Ptr install (SampleBuffer::Ptr sound, int track = kTrack)
    {
        kelvotest::installSound (*processor, track, sound);
        return sound;
    }
    void sliceMode (bool on) { setParam ("sliceMode" + juce::String (kTrack), on ? 1.0f : 0.0f); }
    // The pixel of a fraction in the view.
    float xAt (float f) { return view().xOf (f); }
    float midY() { return view().waveCentre(); }
};
} // namespace

//==============================================================================
// Slice lanes
TEST_F (EditorSampleView, SliceLanesSortTheLoopAndPublishStrengths)
{
    // The gains make the last hat a third as strong as the loudest hits. The expected lanes
    // further down show the mapping: kick 0, snare 1, hat 2.
    const std::vector<Hit> hits { Hit::kick, Hit::hat, Hit::snare, Hit::hat };
    const auto loop = install (kelvotest::drumLoop (hits, 96000, { 0.9f, 0.45f, 0.9f, 0.3f }));
    kelvotest::storeSlices (slices(), kelvotest::evenStarts (4));

    const auto& lanes = ed().sliceLanes (kTrack);
    EXPECT_EQ (lanes, (std::vector<int> { 0, 2, 1, 2 }));
    EXPECT_EQ (slices().strengthCount.load(), slices().count.load());
    // Strengths are relative to the loudest slice, so the largest has to be exactly 1 and the last
    // hat lands near 0.3 / 0.9 = 0.33, whatever the level of the whole loop.
    float largest = 0.0f;
    for (int i = 0; i < 4; ++i)
        largest = std::max (largest, slices().strength[i].load());
    EXPECT_FLOAT_EQ (largest, 1.0f);
    EXPECT_NEAR (slices().strength[3].load(), 0.3f / 0.9f, 0.05f);

    // A second call with the same sound and starts returns the cached list and rewrites nothing.
    slices().strength[0].store (0.123f);
    // 0.123 is a marker value that measuring this loop would not give. Finding it intact after the
    // next call shows that the strengths were not written again, and the equal address shows that
    // the list was not replaced.
    const auto* first = &lanes;
    EXPECT_EQ (&ed().sliceLanes (kTrack), first);
    EXPECT_FLOAT_EQ (slices().strength[0].load(), 0.123f);

    // A moved start or a state restore's strength count computes again.
    slices().strengthCount.store (0);
    // A strength count of 0 no longer matches the four slices, which is enough to invalidate the
    // cache although sound and starts are unchanged. The new pass restores the count and
    // overwrites the marker.
    ed().sliceLanes (kTrack);
    EXPECT_EQ (slices().strengthCount.load(), 4);
    EXPECT_NE (slices().strength[0].load(), 0.123f);
}

// A cache that compared bare addresses could mistake a new sound for the old one if the allocator
// reused the freed memory. Holding a counted reference rules that out, because the old address
// stays occupied for as long as the cache remembers it.
TEST_F (EditorSampleView, TheLaneCacheHoldsItsBufferSoANewSoundIsNeverTakenForIt)
{
    kelvotest::storeSlices (slices(), kelvotest::evenStarts (2));
    auto kickFirst = install (kelvotest::drumLoop ({ Hit::kick, Hit::hat }, 48000));
    EXPECT_EQ (ed().sliceLanes (kTrack), (std::vector<int> { 0, 2 }));
    // Taken before the local reference is dropped, and used for comparison alone; it is not
    // dereferenced.
    const auto* address = kickFirst.get();
    kickFirst = nullptr;

    // The slot lets go of the first sound; the cache still holds it, so the next sound lives elsewhere and is
    // measured afresh.
    install (kelvotest::drumLoop ({ Hit::hat, Hit::kick }, 48000));
    // This has to be checked before the next call to sliceLanes, which measures the new sound and
    // moves the cache on to it.
    EXPECT_EQ (ed().sliceLaneBuffer[kTrack].get(), address);
    EXPECT_EQ (ed().sliceLanes (kTrack), (std::vector<int> { 2, 0 }));
}

// With no sound in the slot the result is an empty list, not a stale or default one, and the stamp
// stays 0, so nothing counts as measured.
TEST_F (EditorSampleView, NoSoundEmptiesTheLanes)
{
    EXPECT_TRUE (ed().sliceLanes (kTrack).empty());
    EXPECT_TRUE (ed().sliceLanes (9).empty());
    EXPECT_EQ (ed().sliceLaneStamp[kTrack], 0u);
}

//==============================================================================
// Slices on steps
TEST_F (EditorSampleView, AOneBarLoopWithSixteenSlicesFillsBothHalves)
{
    install (kelvotest::makeSound (96000, [] (int) { return 0.0f; })); // 2 s at 120 BPM: one bar
    // Sixteen slices over one bar put one slice on each sixteenth. The pattern has 32 steps, two
    // bars, so the loop is laid out twice: step index 20 plays slice 20 % 16 = 4.
    kelvotest::storeSlices (slices(), kelvotest::evenStarts (16));
    ed().layoutSlicesOnSteps (kTrack);

    EXPECT_EQ (processor->pattern.activeMask[kTrack].load(), 0xffffffffu);
    EXPECT_EQ (processor->pattern.patternLengths[kTrack].load(), 32);
    for (int s = 0; s < 32; ++s)
        EXPECT_FLOAT_EQ (processor->pattern.plSlice[kTrack][s].load(), (float) (s % 16)) << "step " << s + 1;
    EXPECT_TRUE (ed().autoSliceLayout[kTrack]);
    EXPECT_EQ (ed().stepGrid.activeMask, 0xffffffffu) << "the grid reloads";
}

// Four bars are 64 sixteenths, twice what the pattern holds, so slices that start in the second
// half of the sound have no step and are dropped.
TEST_F (EditorSampleView, AFourBarLoopKeepsOnlySlicesOnTheFirstThirtyTwoSteps)
{
    install (kelvotest::makeSound (8 * 48000, [] (int) { return 0.0f; })); // 8 s at 120 BPM: four bars
    kelvotest::storeSlices (slices(), kelvotest::evenStarts (40));
    // An old pitch lock on a step that the layout is about to use. Step index 3 receives slice 2
    // (2 / 40 * 64 = 3.2), and the lock would retune that slice if it survived. NaN is the value
    // for "no lock".
    processor->pattern.plPitch[kTrack][3].store (5.0f);
    ed().layoutSlicesOnSteps (kTrack);

    juce::uint32 expectedMask = 0;
    std::map<int, int> expected;
    for (int i = 0; i < 40; ++i)
    {
        // Starts lie 64 / 40 = 1.6 steps apart and go to the nearest step: slice 1 to step 2,
        // slice 2 to step 3, slice 19 (30.4) to step 30. Slice 20 falls on 32 and is out. The
        // expected map is worked out here independently of the editor.
        const int step = (int) std::round ((float) i / 40.0f * 64.0f);
        if (step < 32 && expected.count (step) == 0)
        {
            expected[step] = i;
            expectedMask |= 1u << step;
        }
    }
    EXPECT_EQ (processor->pattern.activeMask[kTrack].load(), expectedMask);
    for (const auto& [step, slice] : expected)
        EXPECT_FLOAT_EQ (processor->pattern.plSlice[kTrack][step].load(), (float) slice);
    EXPECT_TRUE (std::isnan (processor->pattern.plPitch[kTrack][3].load())) << "the old pattern is cleared";
}

TEST_F (EditorSampleView, LayoutLeavesATrackThatIsNotSelectedAlone)
{
    install (kelvotest::makeSound (96000, [] (int) { return 0.0f; }), 2);
    // Track 2 gets a sound and a slice count, so a missing sound or an empty slice list cannot be
    // the reason that its pattern stays as it was.
    processor->effects.sliceSettings[2].count.store (4);
    const auto before = processor->pattern.activeMask[2].load();
    ed().layoutSlicesOnSteps (2);
    EXPECT_EQ (processor->pattern.activeMask[2].load(), before);
    EXPECT_FALSE (ed().autoSliceLayout[2]);
}

TEST_F (EditorSampleView, FollowSliceScrollsAZoomedViewToTheSlice)
{
    install (kelvotest::makeSound (96000, [] (int) { return 0.0f; }));
    kelvotest::storeSlices (slices(), { 0.0f, 0.6f, 0.8f });
    // Zoom 4 shows a quarter of the sound, a span of 0.25. The sync carries the zoom into the view
    // before the scroll positions are checked.
    ed().zoom[kTrack] = 4.0f;
    ed().syncSampleEditor();
    ASSERT_FLOAT_EQ (view().span, 0.25f);

    // Slice 1 runs from 0.6 to 0.8. Its middle, 0.7, is centred in the view: 0.7 - 0.25 / 2 =
    // 0.575.
    ed().followSlice (kTrack, 1);
    EXPECT_FLOAT_EQ (ed().viewStart[kTrack], 0.575f);
    EXPECT_FLOAT_EQ (view().viewStart, 0.575f) << "the view follows at once";

    // Centring the slice from 0.8 to 1 would ask for 0.9 - 0.125 = 0.775, but the view may not run
    // past the end of the sound, so it stops at 1 - 0.25 = 0.75.
    ed().followSlice (kTrack, 2); // the last slice ends at 1
    EXPECT_FLOAT_EQ (ed().viewStart[kTrack], 0.75f);
    ed().followSlice (kTrack, 2);
    EXPECT_FLOAT_EQ (ed().viewStart[kTrack], 0.75f) << "a visible slice moves nothing";
    ed().followSlice (kTrack, 3);
    EXPECT_FLOAT_EQ (ed().viewStart[kTrack], 0.75f) << "no such slice";
}

//==============================================================================
// Sync and tempo guess
TEST_F (EditorSampleView, TheTempoGuessReadsTheFileNameOrTheHostTempo)
{
    struct Case
    {
        const char* path;
        int bpmTimes100;
        int bars;
    };
    // Both cases have the same host tempo and length, so only the file name can make the bar
    // counts differ. At 96 BPM ten seconds are 16 beats, four bars of four. The second name holds
    // no tempo, which leaves the host's 120 BPM.
    const Case cases[] { { "/music/loop 96bpm.wav", 12000, 4 }, { "C:\\music\\loop.wav", 12000, 8 } };
    for (const auto& c : cases)
    {
        processor->readouts.bpmTimes100.store (c.bpmTimes100);
        {
            // The loader lock guards the slot's path. The braces release it before the editor
            // syncs.
            const juce::ScopedLock lock (processor->slots.loaderLock);
            processor->slots.slotRefs[kTrack].path = c.path;
        }
        // The second field remembers which sound was playable when the guess was armed. The guess
        // waits until the slot holds a different one, otherwise it would measure the old sound
        // against the new file's name. On the first pass that pointer is null, on the second it is
        // the sound of the first pass.
        ed().pendingTempoGuess[kTrack] = { true, processor->slots.getPlayableBuffer (kTrack).get() };
        ed().syncSampleEditor();
        EXPECT_TRUE (ed().pendingTempoGuess[kTrack].armed) << "armed until the new sound arrives";

        install (kelvotest::makeSound (480000, [] (int) { return 0.0f; })); // 10 s
        ed().syncSampleEditor();
        EXPECT_FALSE (ed().pendingTempoGuess[kTrack].armed);
        EXPECT_EQ (slices().bars.load(), c.bars) << c.path;
    }
}

TEST_F (EditorSampleView, InSliceModeTheGuessReslices)
{
    sliceMode (true);
    // Hand-edited slices normally survive a refresh. A guess for a new sound has to override that,
    // since the old edits belong to another sound, and the flag is expected to be cleared.
    slices().handEdited.store (true);
    // Armed with no earlier sound, so the next sound installed counts as the new one.
    ed().pendingTempoGuess[kTrack] = { true, nullptr };
    // Eight hits in two seconds, one bar at 120 BPM.
    install (kelvotest::drumLoop (
        { Hit::kick, Hit::hat, Hit::snare, Hit::hat, Hit::kick, Hit::hat, Hit::snare, Hit::hat }, 96000));
    ed().syncSampleEditor();
    EXPECT_EQ (slices().bars.load(), 1);
    EXPECT_FALSE (slices().handEdited.load());
    // Detection is allowed to miss one of the eight hits; the test does not depend on an exact
    // count.
    EXPECT_GE (slices().count.load(), 7);
    EXPECT_TRUE (ed().autoSliceLayout[kTrack]);
    EXPECT_GT (paramValue ("mono" + juce::String (kTrack)), 0.5f) << "slices cut each other";
}

TEST_F (EditorSampleView, SyncWritesOnlyWhatChangedAndBuildsThePictureOnlyWhenItMust)
{
    install (kelvotest::makeBurst (48000));
    ed().syncSampleEditor();
    ASSERT_FALSE (view().peakMins.empty());
    // The address of the peak data stands for the picture. That holds as long as a rebuild brings
    // new storage; one that refilled the same vector in place would go unnoticed here and would
    // fail the zoom check below.
    const auto* picture = view().peakMins.data();

    // Created after the first sync so that its repaint is not counted. The count is still 0 when
    // the trim changes, so a later value above 0 comes from the trim.
    kelvotest::RepaintProbe probe (view());
    ed().syncSampleEditor();
    ed().syncSampleEditor();
    EXPECT_EQ (probe.count(), 0) << "nothing changed, nothing repainted";
    EXPECT_EQ (view().peakMins.data(), picture) << "the picture is not built again";

    setParam ("trimEnd" + juce::String (kTrack), 0.5f);
    ed().syncSampleEditor();
    EXPECT_GT (probe.count(), 0);
    EXPECT_FLOAT_EQ (view().trimEnd, 0.5f);
    EXPECT_EQ (view().peakMins.data(), picture) << "a trim does not change the picture";

    ed().zoom[kTrack] = 2.0f;
    ed().syncSampleEditor();
    EXPECT_NE (view().peakMins.data(), picture) << "a zoom does";
}

TEST_F (EditorSampleView, AFocusedStepShowsItsTrimLocks)
{
    install (kelvotest::makeBurst (48000));
    // Only the end is locked on step index 4. The start has no lock there, so the view falls back
    // to the track's parameter, which is 0.
    processor->pattern.plTrimE[kTrack][4].store (0.3f);
    ed().focusStep = 4;
    // The selection is a bit mask with one bit per step, while focusStep is an index; both have to
    // name the step for its locks to be shown.
    ed().selectedSteps = 1u << 4;
    ed().syncSampleEditor();
    EXPECT_FLOAT_EQ (view().trimEnd, 0.3f);
    EXPECT_FLOAT_EQ (view().trimStart, 0.0f);
}

//==============================================================================
// Slot status
TEST_F (EditorSampleView, AMissingFileShowsItsNoticeAndMarksItsTab)
{
    // 80 characters long, so the view has to shorten it. The expected text is one ellipsis
    // character, written below as its three UTF-8 bytes, followed by the last 55 characters, which
    // keep the file name readable.
    const juce::String longPath = "/" + juce::String::repeatedString ("x", 70) + "/kick.wav";
    {
        const juce::ScopedLock lock (processor->slots.loaderLock);
        processor->slots.slotRefs[kTrack].path = longPath;
        processor->slots.slotStatus[kTrack] = SampleSlots::SampleStatus::missing;
        // Track 2 is not selected. Its tab is marked all the same, while the notice text belongs
        // to the selected track.
        processor->slots.slotStatus[2] = SampleSlots::SampleStatus::failed;
    }
    ed().syncSlotStatus();
    EXPECT_TRUE (ed().tabs.problem[kTrack]);
    EXPECT_TRUE (ed().tabs.problem[2]) << "a tab is marked whether selected or not";
    EXPECT_FALSE (ed().tabs.problem[0]);
    EXPECT_EQ (view().status[0], "SAMPLE NOT FOUND");
    EXPECT_EQ (view().status[1], "Click to find it");
    EXPECT_EQ (view().status[2],
               juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")) + longPath.getLastCharacters (55));
    EXPECT_TRUE (view().statusProblem);

    // A press asks for the file.
    int locates = 0;
    // The test puts its own callback here, so the click is counted and no file dialog is involved.
    view().onLocate = [&] { ++locates; };
    MouseGestures (view()).click ({ 100.0f, 50.0f });
    EXPECT_EQ (locates, 1);
}

TEST_F (EditorSampleView, PathsUpToFiftySixCharactersShowWhole)
{
    // The limit lies between these two lengths. 56 characters appear whole; 57 become an ellipsis
    // and 55 characters, which is 56 again. The length is therefore the same in both passes, and
    // only the comparison with the full path tells them apart.
    for (int length : { 56, 57 })
    {
        const auto path = juce::String::repeatedString ("p", length);
        {
            const juce::ScopedLock lock (processor->slots.loaderLock);
            processor->slots.slotRefs[kTrack].path = path;
            processor->slots.slotStatus[kTrack] = SampleSlots::SampleStatus::missing;
        }
        ed().syncSlotStatus();
        EXPECT_EQ (view().status[2].length(), 56) << length;
        EXPECT_EQ (view().status[2] == path, length == 56);
    }
}

TEST_F (EditorSampleView, LoadingShowsOnlyOverAnEmptyTrack)
{
    {
        const juce::ScopedLock lock (processor->slots.loaderLock);
        processor->slots.slotRefs[kTrack].path = "/music/Big Kick.wav";
        processor->slots.slotStatus[kTrack] = SampleSlots::SampleStatus::loading;
    }
    ed().syncSlotStatus();
    EXPECT_EQ (view().status[0], "LOADING");
    // The third line shows the file name without folder or extension, in capitals.
    EXPECT_EQ (view().status[2], "BIG KICK");
    EXPECT_FALSE (view().statusProblem);

    // Over a sound that still plays, nothing shows.
    {
        // The playing sound is guarded by slotLock, a spin lock, while path and status are guarded
        // by loaderLock. The status still says loading after this, so the notice disappears purely
        // because there is a sound.
        const juce::SpinLock::ScopedLockType lock (processor->slots.slotLock);
        processor->slots.slotSource[kTrack] = kelvotest::makeBurst (4800);
    }
    ed().syncSlotStatus();
    EXPECT_TRUE (view().status[0].isEmpty());

    // A repeated sync with an unchanged status must not repaint.
    kelvotest::RepaintProbe probe (view());
    ed().syncSlotStatus();
    EXPECT_EQ (probe.count(), 0);
}

TEST_F (EditorSampleView, SlotTitlesAndTheSampleName)
{
    // The number in a title is not simply the index plus one: index 1 reads 3, index 3 reads 2,
    // and index 7 reads 8.
    EXPECT_EQ (ed().slotTitle (1), "3 CLOSED HH");
    EXPECT_TRUE (ed().slotTitle (3).startsWith ("2 "));
    EXPECT_EQ (ed().slotTitle (7), "8 USER");
    ed().updateSampleDisplay();
    // Without a path the button shows a dash instead of an empty label.
    EXPECT_EQ (ed().sampleButton.getButtonText(), "-");
    {
        const juce::ScopedLock lock (processor->slots.loaderLock);
        processor->slots.slotRefs[kTrack].path = "/music/Dusty Loop.wav";
    }
    ed().updateSampleDisplay();
    EXPECT_EQ (ed().sampleButton.getButtonText(), "DUSTY LOOP");
}

//==============================================================================
// Gestures
TEST_F (EditorSampleView, ARightTrimDragIsOneGestureAndKeepsTheGap)
{
    install (kelvotest::makeBurst (48000));
    ed().syncSampleEditor();
    GestureCounter gestures (*processor);
    const auto id = "trimEnd" + juce::String (kTrack);

    MouseGestures m (view());
    // The press lands on the end handle, which sits at 1. The drags then run past the start and
    // out of the view: the end has to stop at 0 + 0.01, and the four moves have to stay within one
    // begin and one end.
    m.press ({ xAt (1.0f), 30.0f });
    for (float f : { 0.8f, 0.5f, 0.1f, -0.5f })
        m.drag ({ xAt (f), 30.0f });
    m.release ({ xAt (-0.5f), 30.0f });

    EXPECT_EQ (gestures.begins[id], 1);
    EXPECT_EQ (gestures.ends[id], 1);
    EXPECT_NEAR (paramValue (id), 0.01f, 1.0e-6f) << "start and end stay 0.01 apart";
    EXPECT_GE (view().trimEnd - view().trimStart, 0.01f - 1.0e-6f);
}

TEST_F (EditorSampleView, WithStepsSelectedATrimDragWritesLocks)
{
    install (kelvotest::makeBurst (48000));
    ed().syncSampleEditor();
    // Bits 0 and 4 select two steps. The drag writes the same end to both, leaves step index 1
    // without a lock, and opens no parameter gesture, because the track's own value does not
    // change.
    ed().selectedSteps = (1u << 0) | (1u << 4);
    ed().focusStep = 0;
    GestureCounter gestures (*processor);

    MouseGestures m (view());
    m.press ({ xAt (1.0f), 30.0f });
    m.drag ({ xAt (0.6f), 30.0f });
    m.release ({ xAt (0.6f), 30.0f });

    for (int s : { 0, 4 })
        EXPECT_NEAR (processor->pattern.plTrimE[kTrack][s].load(), 0.6f, 0.01f) << "step " << s + 1;
    EXPECT_TRUE (std::isnan (processor->pattern.plTrimE[kTrack][1].load()));
    EXPECT_FLOAT_EQ (paramValue ("trimEnd" + juce::String (kTrack)), 1.0f) << "the parameter stays";
    EXPECT_TRUE (gestures.begins.empty());
}

TEST_F (EditorSampleView, ReversedTheLeftHandleMovesTheTrimEnd)
{
    install (kelvotest::makeBurst (48000));
    ed().syncSampleEditor();
    // Drag state is set directly, so finding the handle under the mouse plays no part. In a
    // mirrored picture the left handle is the end of the sound, and a drag to 0.3 gives 1 - 0.3 =
    // 0.7.
    view().reversed = true;
    view().dragHandle = 0;
    view().applyDrag (xAt (0.3f));
    EXPECT_FLOAT_EQ (view().trimEnd, 0.7f);
    EXPECT_FLOAT_EQ (view().trimStart, 0.0f);
}

TEST_F (EditorSampleView, DoubleClicksAddAndRemoveSliceMarkers)
{
    install (kelvotest::makeBurst (96000));
    sliceMode (true);
    kelvotest::storeSlices (slices(), { 0.0f, 0.25f, 0.5f });
    // Naming the current sound as already sliced, and the slices as hand-edited, keeps the sync
    // from deriving new starts over the three stored here.
    ed().slicedBuffer[kTrack] = processor->slots.getPlayableBuffer (kTrack).get();
    slices().handEdited.store (true);
    ed().zoom[kTrack] = 2.0f; // markers are grabbed at half the sound or less
    ed().syncSampleEditor();
    // The view edits the processor's slice settings in place through this pointer; there is no
    // copy to write back.
    ASSERT_EQ (view().slices, &slices());
    slices().fadeOut[2].store (0.3f);
    slices().fadeIn[2].store (0.2f);

    MouseGestures m (view());
    // 0.375 lies between 0.25 and 0.5, so the new marker takes index 2 and the slice at 0.5 moves
    // to index 3 together with its fades.
    m.doubleClick ({ xAt (0.375f), midY() });
    ASSERT_EQ (slices().count.load(), 4);
    EXPECT_NEAR (slices().start[2].load(), 0.375f, 0.002f);
    EXPECT_FLOAT_EQ (slices().fadeIn[3].load(), 0.2f) << "the fades above move up";
    // Read back rather than assumed, since the mouse position decides the exact start.
    const float added = slices().start[2].load();

    // At full view markers cannot be grabbed, so a double-click next to one tries to add.
    ed().zoom[kTrack] = 1.0f;
    ed().syncSampleEditor();
    // The click is 0.003 from the marker. A count of 4 shows both that nothing was removed, as a
    // grab would do, and that nothing was added.
    m.doubleClick ({ xAt (added + 0.003f), midY() });
    EXPECT_EQ (slices().count.load(), 4) << "within 0.005 of a marker adds none";
    ed().zoom[kTrack] = 2.0f;
    ed().syncSampleEditor();

    // Removing the marker at 0.5 merges its slice into the one before, which takes its fade-out.
    m.doubleClick ({ xAt (0.5f), midY() });
    // The fade-out of 0.3 was set on index 2, moved to 3 with the added marker, and is back on 2
    // now that the two slices are one.
    ASSERT_EQ (slices().count.load(), 3);
    EXPECT_FLOAT_EQ (slices().start[2].load(), added);
    EXPECT_FLOAT_EQ (slices().fadeOut[2].load(), 0.3f);
    EXPECT_TRUE (slices().handEdited.load());
}

// An edit moves several starts one store at a time without a lock, so another thread can look in
// halfway. The rule under test is that a reader whose count is the same before and after its pass
// has seen strictly ascending starts; two equal starts would be an empty slice.
TEST_F (EditorSampleView, SliceEditsNeverShowAReaderAnEmptySlice)
{
    // A reader on another thread, as the audio thread reads the slices, while markers come and go.
    SliceSettings settings;
    kelvotest::storeSlices (settings, { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f });
    SampleEditor editorView;
    editorView.setSize (400, 116);
    editorView.buffer = kelvotest::makeBurst (4800);
    editorView.slices = &settings;
    // Half the sound in view, the limit at which markers can still be grabbed, so the second
    // double-click of a round removes the marker instead of trying to add another.
    editorView.span = 0.5f;

    std::atomic<bool> done { false };
    std::atomic<int> bad { 0 };
    // Until this thread is joined the test must not return early, for instance through an ASSERT:
    // destroying a std::thread that is still joinable terminates the program.
    std::thread reader (
        [&]
        {
            // A reader that loaded the count before an edit began may see the edit; one whose count still holds
            // after its reads must have seen ascending starts.
            while (! done.load())
            {
                // Clamped so that the loop stays within 64 starts whatever value is read.
                const int n = juce::jlimit (1, 64, settings.count.load());
                float last = 0.0f;
                bool ascending = true;
                for (int i = 1; i < n; ++i)
                {
                    const float s = settings.start[i].load();
                    ascending = ascending && s > last;
                    last = s;
                }
                // A changed count means an edit was under way, and the pass is discarded.
                if (! ascending && settings.count.load() == n)
                    bad.fetch_add (1);
            }
        });
    MouseGestures m (editorView);
    const float y = editorView.waveCentre();
    // Each add moves the starts from 0.4 upwards one place up and each removal moves them back, so
    // the reader gets 6000 chances to catch an edit halfway. The additions and removals balance,
    // leaving five slices.
    for (int round = 0; round < 3000; ++round)
    {
        m.doubleClick ({ editorView.xOf (0.3f), y }); // add at 0.3
        m.doubleClick ({ editorView.xOf (0.3f), y }); // and remove it again
    }
    // Has to come before the join, or the reader would loop forever.
    done.store (true);
    reader.join();
    EXPECT_EQ (settings.count.load(), 5);
    EXPECT_EQ (bad.load(), 0);
}

TEST_F (EditorSampleView, PitchPointsSnapToHalfSemitonesAndPointsStopAtThirtyTwo)
{
    install (kelvotest::makeBurst (48000));
    ed().syncSampleEditor();
    auto& env = processor->effects.pitchEnv[kTrack];
    env.count.store (3);
    env.x[1].store (0.5f);
    env.x[2].store (1.0f);
    view().editEnv = 1;

    MouseGestures m (view());
    struct Case
    {
        float level, stored;
    };
    // Levels snap to steps of 1/48, half a semitone in a range of 24. 0.26 * 48 = 12.48 goes to
    // 12, which is 0.25; 0.27 * 48 = 12.96 goes to 13, which is 0.2708333.
    for (const auto& c : { Case { 0.26f, 0.25f }, Case { 0.27f, 0.2708333f } })
    {
        // The press uses the point's stored level because the previous case has moved it.
        m.press ({ xAt (0.5f), view().envelopeY (1, env.y[1].load()) });
        m.drag ({ xAt (0.5f), view().envelopeY (1, c.level) });
        m.release ({ xAt (0.5f), view().envelopeY (1, c.level) });
        EXPECT_NEAR (env.y[1].load(), c.stored, 1.0e-5f) << c.level;
    }

    // Dragged past its neighbour, a point stops 0.002 before it.
    m.press ({ xAt (0.5f), view().envelopeY (1, env.y[1].load()) });
    m.drag ({ xAt (1.2f), midY() });
    m.release ({ xAt (1.2f), midY() });
    EXPECT_NEAR (env.x[1].load(), env.x[2].load() - 0.002f, 1.0e-6f);

    // 32 points spread evenly from 0 to 1 fill the envelope. The refused double-click has to raise
    // pointsFull and leave the version alone, since no point changed.
    env.count.store (32);
    for (int i = 0; i < 32; ++i)
        env.x[i].store ((float) i / 31.0f);
    const int version = env.version.load();
    m.doubleClick ({ xAt (0.51f), 20.0f });
    EXPECT_EQ (env.count.load(), 32);
    EXPECT_TRUE (view().pointsFull);
    EXPECT_EQ (env.version.load(), version);
}

TEST_F (EditorSampleView, TheWheelZoomsAroundThePointerUpToThirtyTwo)
{
    install (kelvotest::makeBurst (48000));
    ed().syncSampleEditor();
    float factor = 0.0f;
    view().onZoom = [&] (float f, float) { factor = f; };
    MouseGestures m (view());
    // Wheel movements of -3 and -1 give the same factor, exp(-0.9) = 0.40657, so a large movement
    // zooms out no further than that in one event.
    m.wheel ({ 100.0f, 50.0f }, -3.0f);
    EXPECT_FLOAT_EQ (factor, 0.40656966f);
    m.wheel ({ 100.0f, 50.0f }, -1.0f);
    EXPECT_FLOAT_EQ (factor, std::exp (-0.9f));

    // From here the wheel drives the editor's real zoom. The pointer's pixel is taken once, at
    // full view, because xAt gives another pixel for 0.7 as soon as the view scrolls. The view has
    // to follow within the wheel event; no sync is called in between.
    view().onZoom = [this] (float f, float anchor) { ed().zoomSampleView (f, anchor); };
    const float anchorX = xAt (0.7f);
    for (int i = 0; i < 10; ++i)
    {
        m.wheel ({ anchorX, 50.0f }, 1.0f);
        EXPECT_NEAR (view().fractionAt (anchorX), 0.7f, 1.0e-4f) << "the point under the pointer stays";
    }
    EXPECT_FLOAT_EQ (ed().zoom[kTrack], 32.0f);
    m.wheel ({ anchorX, 50.0f }, -3.0f);
    EXPECT_NEAR (ed().zoom[kTrack], 32.0f * 0.40656966f, 1.0e-4f);
    // From about 13, three of these steps would already pass 1 (13.0, 5.3, 2.2, 0.9); the rest
    // press against the limit.
    for (int i = 0; i < 10; ++i)
        m.wheel ({ anchorX, 50.0f }, -3.0f);
    EXPECT_FLOAT_EQ (ed().zoom[kTrack], 1.0f) << "never past the whole sound";
}

TEST_F (EditorSampleView, LoopMarkersKeepTenMillisecondsOfTheSourceInsideTheTrim)
{
    // A one-second source shown through a render twice as long: 10 ms of the source is 0.01 in loop units.
    auto source = install (kelvotest::makeBurst (48000));
    SampleBuffer::Ptr render = kelvotest::makeBurst (96000);
    render->source = source.get();
    render->stretch = 2.0;
    {
        // Render and origin are set under one lock, so nobody holding it can see a render paired
        // with the wrong source.
        const juce::SpinLock::ScopedLockType lock (processor->slots.slotLock);
        processor->slots.slotRendered[kTrack] = render;
        processor->slots.slotRenderedFrom[kTrack] = source.get();
    }
    setParam ("stretch" + juce::String (kTrack), 2.0f);
    setParam ("loopOn" + juce::String (kTrack), 1.0f);
    setParam ("trimStart" + juce::String (kTrack), 0.2f);
    ed().syncSampleEditor();
    ASSERT_TRUE (view().loopOn);
    // 48000 source samples over 96000 rendered ones. Dividing a trim value by this gives loop
    // units: 0.2 / 0.5 = 0.4, the lowest loop start allowed here.
    ASSERT_NEAR (view().envScale, 0.5f, 1.0e-6f);

    // Grabs the start marker without a press. The drag events go straight to the view, and since
    // no release follows, the state is reset by hand at the end.
    view().dragLoop = 0;
    MouseGestures m (view());
    view().mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { xAt (0.0f), 50.0f }, {},
                                        1.0f, 0, 0, 0, 0, &view(), &view(), juce::Time(), {}, juce::Time(), 1, true));
    EXPECT_FLOAT_EQ (view().loopStart, 0.2f / 0.5f) << "never below the trim start";

    // 0.6 is 0.6 / 0.5 = 1.2 in loop units, which would carry the start beyond the loop end, so it
    // stops 0.01 short of it.
    view().mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { xAt (0.6f), 50.0f }, {},
                                        1.0f, 0, 0, 0, 0, &view(), &view(), juce::Time(), {}, juce::Time(), 1, true));
    EXPECT_NEAR (view().loopEnd - view().loopStart, 0.01f, 1.0e-5f) << "10 ms of the one-second source";
    EXPECT_NEAR (paramValue ("loopStart" + juce::String (kTrack)), view().loopStart, 1.0e-4f);
    view().dragLoop = -1;
}

TEST (SampleEditorView, TimeLabels)
{
    EXPECT_EQ (SampleEditor::timeLabel (999.4), "999 ms");
    EXPECT_EQ (SampleEditor::timeLabel (1000.0), "1.00 s");
    EXPECT_EQ (SampleEditor::timeLabel (1500.0), "1.50 s");
}

TEST_F (EditorSampleView, SlicesDraggedOntoTheGridLandOnTheirStep)
{
    install (kelvotest::makeBurst (96000));
    sliceMode (true);
    kelvotest::storeSlices (slices(), kelvotest::evenStarts (4));
    ed().resized();
    auto& grid = ed().stepGrid;
    // Mirrors the grid's layout: 12 pixels of margin on each side and 31 gaps of 2 pixels between
    // 32 cells. A change to those sizes in the grid has to be repeated here, or the drops land on
    // other steps.
    const float cell = ((float) grid.getWidth() - 24.0f - 62.0f) / 32.0f;
    const auto screenOf = [&] (int step)
    {
        return grid.localPointToGlobal (
            juce::Point<int> ((int) (12.0f + (float) step * (cell + 2.0f) + cell / 2.0f), grid.getHeight() / 2));
    };
    processor->pattern.activeMask[kTrack].store (0);
    processor->pattern.plPitch[kTrack][5].store (3.0f);

    // A last argument of 0 is a slice still hovering: the grid marks the target, and the pattern
    // is not yet meant to change. A 1 drops it and clears the mark.
    ed().dragSliceToGrid (2, screenOf (5), 0);
    EXPECT_EQ (grid.dropStep, 5);
    EXPECT_EQ (grid.dropSlice, 2);
    ed().dragSliceToGrid (2, screenOf (5), 1);
    EXPECT_EQ (grid.dropStep, -1);
    EXPECT_EQ (processor->pattern.activeMask[kTrack].load(), 1u << 5);
    EXPECT_FLOAT_EQ (processor->pattern.plSlice[kTrack][5].load(), 2.0f);
    EXPECT_TRUE (std::isnan (processor->pattern.plPitch[kTrack][5].load())) << "a step switched on starts clean";

    // Beyond the pattern length nothing lands.
    processor->pattern.patternLengths[kTrack].store (8);
    // The shorter length has to reach the grid as well as the pattern. Step index 10 then lies
    // outside the eight steps, so the mask keeps just the earlier drop.
    ed().reloadGridSteps();
    grid.setPatternLength (8);
    ed().dragSliceToGrid (1, screenOf (10), 1);
    EXPECT_EQ (processor->pattern.activeMask[kTrack].load(), 1u << 5);
}
