/*
 * Checks what an export would contain without writing a file: which tracks take part, at what
 * tempo and rate, what the rows say and how the files are named. The tests change the processor
 * through parameters, pattern atomics, slot status or a rendered block, then take a job and
 * compare its values. Row texts need both the job and the processor, while file names come from
 * the job alone.
 */
#include "processor/ExportJob.h"
#include "support/EngineRig.h"

namespace
{
// Built with fromUTF8 because the plain const char* constructor of juce::String is meant for
// ASCII.
const juce::String kDot = juce::String::fromUTF8 ("\xc2\xb7");
const juce::String kTimes = juce::String::fromUTF8 ("\xc3\x97");

class ExportJobTest : public kelvotest::EngineTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the loop dereferences the processor.
        EngineTest::SetUp();
        // The default pattern plays tracks 0, 1 and 3; each gets a sound.
        for (int t : { 0, 1, 3 })
            kelvotest::installSound (*processor, t, kelvotest::makeBurst (4800));
    }

    ExportJob take() { return ExportJob::take (*processor); }

    // Takes a new job on every call, so the row reflects the processor as it stands at that
    // moment.
    ExportRow row (int index) { return take().rows (*processor)[(size_t) index]; }

    // Changes the status alone and leaves the installed sound in its slot, so a track can be
    // marked loading while there is still something to render. The write is made under loaderLock
    // to keep it apart from other holders of that lock.
    void setStatus (int slot, KelvoProcessor::SampleStatus status)
    {
        const juce::ScopedLock lock (processor->slots.loaderLock);
        processor->slots.slotStatus[slot] = status;
    }
};
} // namespace

TEST_F (ExportJobTest, TakesThePlayingTracksInDisplayOrder)
{
    auto job = take();
    EXPECT_EQ (job.tracks, juce::Array<int> ({ 0, 3, 1 }));
    // Names are indexed by track, not by place in the tracks list: place 1 holds track 3, yet
    // names[1] is track 1's.
    EXPECT_EQ (job.names[1], "CLOSED HH");
    EXPECT_EQ (row (ExportRow::allTracks).detail, "3 FILES");

    setParam ("mute3", 1.0f);
    EXPECT_EQ (take().tracks, juce::Array<int> ({ 0, 1 })) << "a muted track stays out";

    // With a solo, exactly the soloed tracks play, muted or not.
    setParam ("solo3", 1.0f);
    setParam ("solo1", 1.0f);
    // Track 3 is still muted from the step above, so its presence shows that solo overrides mute.
    // Track 0 has neither and drops out.
    EXPECT_EQ (take().tracks, juce::Array<int> ({ 3, 1 }));

    // A track without steps, or without a sound, does not play.
    setParam ("solo3", 0.0f);
    setParam ("solo1", 0.0f);
    setParam ("mute3", 0.0f);
    // An empty step mask takes track 1 out, and the missing sample takes out track 0, which leaves
    // track 3.
    processor->pattern.activeMask[1].store (0);
    setStatus (0, KelvoProcessor::SampleStatus::missing);
    EXPECT_EQ (take().tracks, juce::Array<int> ({ 3 }));
    setStatus (0, KelvoProcessor::SampleStatus::loading);
    EXPECT_EQ (take().tracks, juce::Array<int> ({ 0, 3 })) << "a loading track renders what its slot holds";
}

TEST_F (ExportJobTest, TakesTheTempoAndRateTheHostGave)
{
    auto job = take();
    EXPECT_DOUBLE_EQ (job.bpm, 120.0) << "no host tempo yet";
    EXPECT_DOUBLE_EQ (job.sampleRate, 48000.0);
    EXPECT_EQ (job.trackFileName (0), "Kelvo 01 KICK 120bpm.wav");
    // The number is the display position counted from one, not the track index. With the order 0,
    // 3, 1, track 1 becomes 03 and track 3 becomes 02.
    EXPECT_EQ (job.trackFileName (1), "Kelvo 03 CLOSED HH 120bpm.wav");
    EXPECT_EQ (job.mixFileName(), "Kelvo MASTER 120bpm.wav");

    rig->transport.bpm = 93.6;
    rig->transport.playing = false;
    // The new tempo reaches the processor through a rendered block, and a stopped transport is
    // enough for that. Without this block the job would still report 120.
    rig->render (512);
    job = take();
    EXPECT_DOUBLE_EQ (job.bpm, 93.6) << "rendered at the host's tempo";
    EXPECT_EQ (job.trackFileName (3), "Kelvo 02 SNARE 94bpm.wav") << "named with it rounded";

    // A tempo outside the engine's range is held to it, names and all.
    processor->readouts.bpmTimes100.store (500);
    // The readout holds hundredths, so 500 means 5 BPM, which is raised to the lower limit of 20.
    EXPECT_DOUBLE_EQ (take().bpm, 20.0);

    // A processor that was never prepared has no usable rate, so the job falls back to 44100.
    KelvoProcessor unprepared;
    EXPECT_DOUBLE_EQ (ExportJob::take (unprepared).sampleRate, 44100.0);
}

TEST_F (ExportJobTest, RowsSayWhatEachRowWillExport)
{
    struct Case
    {
        const char* name;
        std::function<void()> program;
        int row;
        juce::String detail;
        bool enabled;
    };
    // Sets track 3's length and gives its first steps a cycle count each, stored above the low
    // eight bits. The loop repeats after the least common multiple of the counts: length 16 with a
    // count of 3 gives 48 steps.
    const auto cycles = [this] (int length, std::initializer_list<int> counts)
    {
        processor->pattern.patternLengths[3].store (length);
        int step = 0;
        for (int c : counts)
            processor->pattern.cycleFlags[3][step++].store ((juce::uint32) c << 8 | 1u);
    };
    const Case cases[] = {
        { "a plain pattern", [] {}, ExportRow::currentTrack, "32 STEPS", true },
        { "cycles", [&] { cycles (16, { 3 }); }, ExportRow::currentTrack, "16 " + kTimes + " 3 CYCLES", true },
        { "capped",
          [&] {
              // Counts 7 and 8 need 56 passes of 12 steps, 672 in all. The capped result of 504 is
              // 42 whole passes, so the cut falls at the end of a pass.
              cycles (12, { 7, 8 });
          },
          ExportRow::currentTrack, "504 STEPS " + kDot + " CAPPED", true },
        { "no steps", [&] { processor->pattern.activeMask[3].store (0); }, ExportRow::currentTrack, "NO STEPS", false },
        { "no sample", [&] { setStatus (3, KelvoProcessor::SampleStatus::empty); }, ExportRow::currentTrack,
          "NO SAMPLE", false },
        { "missing", [&] { setStatus (3, KelvoProcessor::SampleStatus::missing); }, ExportRow::currentTrack,
          "SAMPLE NOT FOUND", false },
        { "unreadable", [&] { setStatus (3, KelvoProcessor::SampleStatus::failed); }, ExportRow::currentTrack,
          "SAMPLE NOT FOUND", false },
        { "the mix is its longest loop", [&] { cycles (16, { 3 }); }, ExportRow::masterMix, "48 STEPS", true },
        { "nothing plays",
          [&]
          {
              for (int t : { 0, 1, 3 })
                  processor->pattern.activeMask[t].store (0);
          },
          ExportRow::masterMix, "NOTHING PLAYS", false },
        { "no files",
          [&]
          {
              for (int t : { 0, 1, 3 })
                  processor->pattern.activeMask[t].store (0);
          },
          ExportRow::allTracks, "0 FILES", false },
        { "one file",
          [&]
          {
              // Track 3 keeps its steps, which also checks the singular FILE.
              for (int t : { 0, 1 })
                  processor->pattern.activeMask[t].store (0);
          },
          ExportRow::allTracks, "1 FILE", true },
        { "too long for memory",
          [&]
          {
              // Three settings work together here: a long cycle (counts 8 and 7 meet after 56
              // passes), the slowest tempo of 20 BPM and a very high sample rate. The rate is set
              // directly, without preparing the processor again.
              cycles (16, { 8, 7 });
              processor->readouts.bpmTimes100.store (2000);
              processor->setRateAndBufferSizeDetails (384000.0, 512);
          },
          ExportRow::currentTrack, "TOO LONG", false },
    };
    for (const auto& c : cases)
    {
        // Rebuilds the fixture for each case so that masks, statuses and rates don't carry over.
        // The case lambdas reach the processor through the fixture, so they act on the new one.
        // The test framework tears down the last one.
        TearDown();
        SetUp();
        setParam ("instrumentType", 3.0f);
        c.program();
        const auto r = row (c.row);
        EXPECT_EQ (r.detail, c.detail) << c.name;
        EXPECT_EQ (r.enabled, c.enabled) << c.name;
    }

    // Titles don't depend on whether a row is enabled: the last case leaves this track too long to
    // export.
    EXPECT_EQ (row (ExportRow::currentTrack).title, "TRACK 2 " + kDot + " SNARE");
    EXPECT_EQ (row (ExportRow::masterMix).title, "MASTER MIX");
    EXPECT_EQ (row (ExportRow::allTracks).title, "ALL TRACKS");
}

TEST_F (ExportJobTest, UserNamesReachTitlesAndFileNamesSafely)
{
    // The stored name keeps its case, and the job supplies it in capitals.
    processor->setStateProperty ("slotName6", "Vox Chop");
    setParam ("instrumentType", 6.0f);
    auto job = take();
    EXPECT_EQ (job.rows (*processor)[ExportRow::currentTrack].title, "TRACK 7 " + kDot + " VOX CHOP");
    EXPECT_EQ (job.trackFileName (6), "Kelvo 07 VOX CHOP 120bpm.wav");

    struct Case
    {
        const char* name;
        juce::String given, safe;
    };
    const Case cases[] = {
        { "a slash", "a/b", "ab" },
        { "the folder above", "../x", ".x" },
        { "only dots", "....", "USER" },
        { "control characters", juce::String ("tab\there\nnow") + juce::String::charToString (0x85), "tabherenow" },
        { "backslashes and colons", "c:\\x", "cx" },
        { "nothing left", " / ", "USER" },
        { "long", juce::String::repeatedString ("ab", 60), juce::String::repeatedString ("ab", 24) },
        { "wide characters", juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\xbc\xa2"), 60),
          juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\xbc\xa2"), 40) },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (ExportJob::fileSafeName (c.given), c.safe) << c.name;
        // Puts the raw name straight into the job, so trackFileName has to clean it by itself.
        job.names[6] = c.given;
        const auto file = job.trackFileName (6);
        EXPECT_FALSE (file.containsAnyOf ("/\\")) << c.name;
        EXPECT_FALSE (file.contains ("..")) << c.name;
        // Many file systems limit a name to 255 bytes. The long cases show two cuts: plain letters
        // stop at 48 characters, while three-byte characters stop at 40, which is 120 bytes.
        EXPECT_LE (file.getNumBytesAsUTF8(), 255u) << c.name;
        EXPECT_TRUE (file.startsWith ("Kelvo 07 ") && file.endsWith (" 120bpm.wav")) << c.name;
    }
}
