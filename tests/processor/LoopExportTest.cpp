/*
 * Exports loops to WAV files on the calling thread and checks the folder, the file names and the
 * samples that come out. The fixture gives three tracks a sound, empties the target folder and
 * fixes the start time, so the dated folder name is known in advance. Its run helper takes a fresh
 * job from the processor at each call, so settings changed between two runs count in the second.
 * Paths come back in three lists: the selected track, the mix and the playing tracks. A false
 * return means the job was stopped, while files that could not be written still give true with
 * empty lists.
 */
#include "processor/LoopExport.h"
#include "processor/LoopExporter.h"
#include "support/AudioFiles.h"
#include "support/EngineRig.h"

namespace
{
class LoopExport : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The burst's second value comes to 200, 400 and 800, so the three tracks sound different
        // and a file with the wrong track's audio would not match.
        for (int t : { 0, 1, 3 })
            kelvotest::installSound (*processor, t, kelvotest::makeBurst (4800, 200.0 * (t + 1)));
        parent = kelvotest::tempFile ("exports");
        // A folder left by an earlier run would push the expected name on to "(2)", so the tests
        // start without one.
        parent.deleteRecursively();
    }

    bool run (ExportFiles& files, const std::function<bool()>& shouldStop = {})
    {
        return loopexport::run (*processor, ExportJob::take (*processor), parent, started, shouldStop, files);
    }

    // Keeps only the file names, so the lists can be compared without the temporary folder's path.
    static juce::StringArray namesOf (const juce::StringArray& paths)
    {
        juce::StringArray names;
        for (const auto& p : paths)
            names.add (juce::File (p).getFileName());
        return names;
    }

    juce::File parent;
    // juce::Time counts months from 0, so the 4 is May. The last argument selects local time,
    // which the folder name is written in.
    const juce::Time started { 2024, 4, 7, 9, 5, 3, 0, true }; // 7 May 2024, 09.05.03 local time
};
} // namespace

TEST_F (LoopExport, WritesEachPlayingTrackAndTheMixIntoADatedFolder)
{
    ExportFiles files;
    ASSERT_TRUE (run (files));
    EXPECT_EQ (files.folder, parent.getChildFile ("Kelvo Export 2024-05-07 09.05.03"));
    EXPECT_EQ (namesOf (files.all), juce::StringArray ({ "Kelvo 01 KICK 120bpm.wav", "Kelvo 02 SNARE 120bpm.wav",
                                                         "Kelvo 03 CLOSED HH 120bpm.wav" }));
    EXPECT_EQ (namesOf (files.mix), juce::StringArray ({ "Kelvo MASTER 120bpm.wav" }));
    EXPECT_EQ (namesOf (files.current), juce::StringArray ({ "Kelvo 01 KICK 120bpm.wav" }));

    // Joins the three track paths and the mix path into one list, so all four files go through the
    // same format checks.
    for (const auto& path :
         juce::StringArray::fromTokens (files.all.joinIntoString ("\n") + "\n" + files.mix[0], "\n", {}))
    {
        const auto wav = kelvotest::readWav (juce::File (path));
        ASSERT_TRUE (wav.opened) << path;
        EXPECT_EQ (wav.audio.getNumChannels(), 2) << path;
        EXPECT_TRUE (wav.floatingPoint) << path;
        EXPECT_EQ (wav.bitsPerSample, 32u) << path;
        EXPECT_EQ (wav.sampleRate, 48000.0) << path;
        // 32 steps of 6,000 samples, four seconds at 120 BPM and 48 kHz.
        EXPECT_EQ (wav.audio.getNumSamples(), 192000) << path;
        EXPECT_GT (wav.audio.getMagnitude (0, 192000), 0.01f) << path;
    }

    // The kick's file holds exactly the loop the renderer makes.
    const auto loop = processor->renderLoop ({ 0 }, false, 120.0, 48000.0);
    const auto kick = kelvotest::readWav (juce::File (files.all[0]));
    // The samples can be compared exactly because the file stores 32-bit floats, the buffer's own
    // format. A stride of 97 spreads about 1,980 checks over the loop.
    for (int i = 0; i < 192000; i += 97)
        ASSERT_EQ (kick.audio.getSample (1, i), loop.getSample (1, i)) << i;
}

TEST_F (LoopExport, AnExportInTheSameSecondGetsAFolderOfItsOwn)
{
    ExportFiles first, second, third;
    // All three runs share one start time, so the later two find the name taken and must count up.
    ASSERT_TRUE (run (first));
    ASSERT_TRUE (run (second));
    ASSERT_TRUE (run (third));
    EXPECT_EQ (second.folder.getFileName(), "Kelvo Export 2024-05-07 09.05.03 (2)");
    EXPECT_EQ (third.folder.getFileName(), "Kelvo Export 2024-05-07 09.05.03 (3)");
    EXPECT_TRUE (juce::File (first.mix[0]).existsAsFile()) << "the first export's files stay";

    // A link planted where the folder would go is never written through.
    const auto elsewhere = kelvotest::tempFile ("elsewhere");
    elsewhere.createDirectory();
    // The link takes the name of the next second. Its parent folder exists by now because the runs
    // above made it.
    ASSERT_TRUE (elsewhere.createSymbolicLink (parent.getChildFile ("Kelvo Export 2024-05-07 09.05.04"), true));
    ExportFiles linked;
    // Called directly rather than through the helper, because the start time has to move on by one
    // second to meet the link.
    loopexport::run (*processor, ExportJob::take (*processor), parent, started + juce::RelativeTime::seconds (1), {},
                     linked);
    EXPECT_EQ (linked.folder.getFileName(), "Kelvo Export 2024-05-07 09.05.04 (2)");
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (LoopExport, TheSelectedTrackIsWrittenEvenWhenItDoesNotPlay)
{
    setParam ("instrumentType", 4.0f); // the clap: no sound, no steps
    setParam ("mute1", 1.0f);
    ExportFiles files;
    ASSERT_TRUE (run (files));
    EXPECT_EQ (namesOf (files.current), juce::StringArray ({ "Kelvo 05 CLAP 120bpm.wav" }));
    EXPECT_EQ (namesOf (files.all), juce::StringArray ({ "Kelvo 01 KICK 120bpm.wav", "Kelvo 02 SNARE 120bpm.wav" }));
    const auto clap = kelvotest::readWav (juce::File (files.current[0]));
    EXPECT_EQ (clap.audio.getNumSamples(), 192000);
    EXPECT_EQ (clap.audio.getMagnitude (0, 192000), 0.0f) << "silence of the loop's length";

    // Nothing plays: no mix, but the selected track still.
    for (int t : { 0, 1, 3 })
        processor->pattern.activeMask[t].store (0);
    // The same result object is used again on purpose: the mix and track lists still hold the
    // first run's paths and must come back empty.
    ASSERT_TRUE (run (files));
    EXPECT_TRUE (files.mix.isEmpty());
    EXPECT_TRUE (files.all.isEmpty());
    EXPECT_EQ (files.current.size(), 1);
}

TEST_F (LoopExport, AStopEndsTheJobWithinARenderBlockAndHandsNothingBack)
{
    // A loop of four minutes: far more work than the stop lets happen.
    processor->readouts.bpmTimes100.store (2000);
    processor->pattern.patternLengths[0].store (16);
    processor->pattern.cycleFlags[0][0].store (0x801u);
    ExportFiles files;
    // Counts how often the job asks whether to stop. From the 21st question on the answer is yes,
    // so the upper bound below allows four more.
    int asked = 0;
    const auto began = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (run (files, [&] { return ++asked > 20; }));
    // Well inside the 15 s the export thread is given to stop, on a loaded machine too; the whole job takes minutes.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - began, LoopExporter::kStopWaitMs / 2.0);
    EXPECT_LE (asked, 25) << "a few more looks on the way out, not another render";
}

TEST_F (LoopExport, FilesThatCannotBeWrittenAreLeftOut)
{
    // The folder cannot be made inside a file.
    parent = kelvotest::writeText (kelvotest::tempFile ("not-a-folder"), "x");
    ExportFiles files;
    // True although nothing was written: a failed write drops the file from the lists and does not
    // count as a stop.
    EXPECT_TRUE (run (files));
    EXPECT_EQ (files.folder, juce::File());
    EXPECT_TRUE (files.current.isEmpty() && files.mix.isEmpty() && files.all.isEmpty());

    juce::AudioBuffer<float> loop (2, 100);
    loop.clear();
    // Opening a file in a missing folder fails, and writeLoop reports that as an empty path. On
    // success it returns the full path, as the last check shows.
    EXPECT_EQ (loopexport::writeLoop (kelvotest::tempFile ("no-such-folder").getChildFile ("x.wav"), loop, 48000.0),
               "");
    const auto ok = kelvotest::tempFile ("loop.wav");
    EXPECT_EQ (loopexport::writeLoop (ok, loop, 48000.0), ok.getFullPathName());
}
