/*
 * Takes a snapshot of what the processor could export and turns it into three menu rows and into
 * file names. The snapshot fixes the tempo, the sample rate, the names and the list of audible
 * tracks; the rows combine it with slot and pattern state read from the processor at call time, so
 * the two can differ if something changes in between. A row is enabled only when the loop plan for
 * its tracks fits.
 */
#include "processor/ExportJob.h"
#include "processor/PluginProcessor.h"
#include "platform/RelaxedOrder.h"

namespace
{
using Status = KelvoProcessor::SampleStatus;

// Indexed by internal track, giving the number shown to the user: track 3 shows as 2, while track
// 1 shows as 3.
constexpr int kDisplayNumbers[ExportJob::kNumTracks] = { 1, 3, 4, 2, 5, 6, 7, 8 };
constexpr double kFallbackRate = 44100.0;

// A name inside a file name stays well within the file system's 255 bytes for the whole name.
constexpr int kMostNameCharacters = 48;
// Characters can take up to four UTF-8 bytes, so 48 of them could reach 192; this second limit
// cuts such a name to 30.
constexpr size_t kMostNameBytes = 120;

const juce::String kDot = juce::String::fromUTF8 ("\xc2\xb7");   // the title's separator
const juce::String kTimes = juce::String::fromUTF8 ("\xc3\x97"); // 16 × 3 CYCLES

// A sample still loading counts, so its track is already offered.
bool playable (Status s) { return s == Status::loading || s == Status::ready; }

bool isControl (juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

juce::String count (int n, const char* one, const char* many) { return juce::String (n) + (n == 1 ? one : many); }
} // namespace

int ExportJob::displayNumber (int track) { return track >= 0 && track < kNumTracks ? kDisplayNumbers[track] : 1; }

juce::String ExportJob::fileSafeName (const juce::String& name)
{
    juce::String kept;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (! isControl (c) && c != '/' && c != '\\' && c != ':')
            kept += juce::String::charToString (c);
    }
    // No run of dots that a path could read as the folder above.
    while (kept.contains (".."))
        kept = kept.replace ("..", ".");
    // Dots are collapsed after the filter because removing a character can join them, as in ".:.",
    // and repeatedly because one pass turns "..." into "..".
    kept = kept.trim();
    if (kept == ".")
        kept = {};

    kept = kept.substring (0, kMostNameCharacters);
    while (kept.getNumBytesAsUTF8() > kMostNameBytes)
        kept = kept.dropLastCharacters (1);
    // The cut can end on a space, hence a second trim. A name with nothing left becomes USER.
    kept = kept.trim();
    return kept.isEmpty() ? juce::String ("USER") : kept;
}

ExportJob ExportJob::take (const KelvoProcessor& processor)
{
    ExportJob job;
    job.current = processor.getInstrumentType();
    // The tempo is stored in hundredths, so 12050 means 120.5; zero or less selects the default.
    const int storedTempo = processor.readouts.bpmTimes100.load (relaxed);
    job.bpm = LoopPlan::renderTempo (storedTempo > 0 ? storedTempo / 100.0 : LoopPlan::kDefaultBpm);
    job.sampleRate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : kFallbackRate;

    // Solo has to be known for all tracks before any is judged, since one solo makes the mute
    // switches irrelevant.
    bool anySolo = false;
    for (const auto& p : processor.paramPtrs.tracks)
        anySolo = anySolo || p.solo->load (relaxed) > 0.5f;
    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto& p = processor.paramPtrs.tracks[t];
        const bool heard = anySolo ? p.solo->load (relaxed) >= 0.5f : ! (p.mute->load (relaxed) > 0.5f);
        if (playable (processor.slots.getSlotStatus (t)) && processor.pattern.activeMask[t].load (relaxed) != 0 &&
            heard)
            job.tracks.add (t);
        // Names are kept for unlisted tracks too, because the current track's row shows its name
        // even when it cannot be exported.
        job.names[t] = processor.getSlotName (t).toUpperCase();
    }
    // Display order differs from index order: tracks 0, 1 and 3 become 0, 3, 1.
    std::sort (job.tracks.begin(), job.tracks.end(),
               [] (int a, int b) { return displayNumber (a) < displayNumber (b); });
    return job;
}

// The current track indexes the arrays unchecked, so it must be a valid track.
std::array<ExportRow, ExportRow::kNumRows> ExportJob::rows (const KelvoProcessor& processor) const
{
    std::array<ExportRow, ExportRow::kNumRows> rows;
    const auto fits = [&] (const juce::Array<int>& list, bool withMaster)
    { return processor.planLoop (list, withMaster, bpm, sampleRate).fits(); };

    auto& track = rows[ExportRow::currentTrack];
    track.title = "TRACK " + juce::String (displayNumber (current)) + " " + kDot + " " + names[current];
    const auto status = processor.slots.getSlotStatus (current);
    const bool hasSteps = processor.pattern.activeMask[current].load (relaxed) != 0;
    const bool trackFits = fits ({ current }, false);
    track.enabled = playable (status) && hasSteps && trackFits;
    // The first obstacle found is the one shown, so a missing sample hides an empty pattern or an
    // excessive length.
    if (status == Status::empty)
        track.detail = "NO SAMPLE";
    else if (! playable (status))
        track.detail = "SAMPLE NOT FOUND";
    else if (! hasSteps)
        track.detail = "NO STEPS";
    else if (! trackFits)
        track.detail = "TOO LONG";
    else
    {
        const int multiple = processor.cycleMultiple (current);
        const int length = juce::jlimit (1, KelvoProcessor::kNumSteps,
                                         processor.pattern.patternLengths[current].load (relaxed));
        // A length of 16 with multiple 3 reads as 16 × 3 while 48 steps stay within the limit;
        // beyond it the planned step count is shown instead.
        if (length * multiple > LoopPlan::kMaxLoopSteps)
            track.detail = juce::String (processor.trackLoopSteps (current)) + " STEPS " + kDot + " CAPPED";
        else if (multiple > 1)
            track.detail = juce::String (length) + " " + kTimes + " " + juce::String (multiple) + " CYCLES";
        else
            track.detail = juce::String (length) + " STEPS";
    }

    auto& mix = rows[ExportRow::masterMix];
    mix.title = "MASTER MIX";
    const bool mixFits = fits (tracks, true);
    mix.enabled = ! tracks.isEmpty() && mixFits;
    mix.detail = tracks.isEmpty() ? juce::String ("NOTHING PLAYS")
                 : mixFits        ? juce::String (processor.loopSteps (tracks)) + " STEPS"
                                  : juce::String ("TOO LONG");

    // Every track that fits gets its file.
    auto& all = rows[ExportRow::allTracks];
    all.title = "ALL TRACKS";
    int files = 0;
    // Tracks are tested one at a time without the master, so a mix that is too long does not
    // disable this row.
    for (int t : tracks)
        files += fits ({ t }, false) ? 1 : 0;
    all.detail = count (files, " FILE", " FILES");
    all.enabled = files > 0;
    return rows;
}

// Track 3 named KICK at 120.4 gives 02, KICK and 120. An invalid track falls back to 01 and USER.
juce::String ExportJob::trackFileName (int track) const
{
    const auto name = track >= 0 && track < kNumTracks ? names[track] : juce::String();
    return juce::File::createLegalFileName ("Kelvo " + juce::String (displayNumber (track)).paddedLeft ('0', 2) + " " +
                                            fileSafeName (name) + " " + juce::String (juce::roundToInt (bpm)) +
                                            "bpm.wav");
}

juce::String ExportJob::mixFileName() const
{
    return juce::File::createLegalFileName ("Kelvo MASTER " + juce::String (juce::roundToInt (bpm)) + "bpm.wav");
}
