#include "processor/PluginProcessor.h"
#include "platform/RelaxedOrder.h"

// A track's inserts after its filters: the EQ run between step marks with the per-step EQ locks,
// the spectrum tap, then the drive section (tone filter, asymmetric shaper with make-up, tone
// filter blended in after the shaper), two tracks' drives side by side; a drive at rest at 0 is
// left out.

namespace
{
constexpr float kSwitchOn = 0.5f;

// Every sample exactly +0 (a -0 would come out of the EQ as +0, so it does not count).
bool allZero (const float* samples, int n)
{
    for (int i = 0; i < n; ++i)
        if (samples[i] != 0.0f || std::signbit (samples[i]))
            return false;
    return true;
}
} // namespace

void KelvoProcessor::runInserts (int track, juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dryCopy,
                                 const StepMark* marks, int markCount)
{
    runInserts (track, block, dryCopy, marks, markCount,
                { chain.trackEqStages[track], chain.driveTones[track], chain.drives[track], chain.driveResting[track] },
                true);
}

void KelvoProcessor::runInserts (int track, juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dryCopy,
                                 const StepMark* marks, int markCount, InsertStages stages, bool feedSpectrumTap)
{
    const float* dry[2] = {};
    if (! runInsertsBeforeDrive (track, block, dryCopy, marks, markCount, dry, stages, feedSpectrumTap))
        return;
    const int n = block.getNumSamples();
    float* left = block.getWritePointer (0);
    float* right = block.getNumChannels() > 1 ? block.getWritePointer (1) : nullptr;
    const float drive = paramPtrs.tracks[track].drive->load (relaxed);
    stages.drive.process (left, right, dry[0], right != nullptr ? dry[1] : nullptr, n, drive);
    stages.tone.processPost (left, right, n, AsymmetricDrive::wetAmountFor (drive));
}

bool KelvoProcessor::runInsertsBeforeDrive (int track, juce::AudioBuffer<float>& block,
                                            juce::AudioBuffer<float>& dryCopy, const StepMark* marks, int markCount,
                                            const float** dry, InsertStages stages, bool feedSpectrumTap)
{
    dry[0] = dry[1] = nullptr;
    const int n = block.getNumSamples();
    if (n <= 0 || block.getNumChannels() < 1)
        return false;
    auto& eq = stages.eq;
    auto& tone = stages.tone;
    float* left = block.getWritePointer (0);
    float* right = block.getNumChannels() > 1 ? block.getWritePointer (1) : nullptr;
    const auto& params = paramPtrs.tracks[track];
    const auto& settings = effects.trackEq[track];

    // The EQ runs up to each step's mark with the locks of the step before, so a lock takes hold
    // exactly where its step begins.
    const bool eqOn = params.eq->load (relaxed) > kSwitchOn;
    int start = 0;
    for (int m = 0; m <= markCount; ++m)
    {
        const int end = m < markCount ? juce::jlimit (start, n, marks[m].offset) : n;
        // A silent run through an EQ at rest would come out as the same zeros: it is skipped.
        const bool silent = eqOn && allZero (left + start, end - start) &&
                            (right == nullptr || allZero (right + start, end - start));
        if (end > start && ! (silent && eq.restsExactlyOnSilence (settings)))
            eq.process (left + start, right != nullptr ? right + start : nullptr, end - start, settings, eqOn);
        start = end;
        if (m == markCount)
            break;

        const auto& mark = marks[m];
        float locks[kNumEqLocks];
        for (int k = 0; k < kNumEqLocks; ++k)
        {
            const bool none = mark.locksOff || mark.step < 0 || mark.step >= kNumSteps;
            locks[k] = none ? NAN : pattern.plEq[track][k][mark.step].load (relaxed);
        }
        eq.applyStepLocks (locks);
    }

    if (feedSpectrumTap && mailboxes.spectrumTap.source.load (relaxed) == track)
        mailboxes.spectrumTap.append (left, right, n);

    tone.setTone (effects.driveFx[track].tone.load (relaxed));

    // A drive at rest gives the block back as it left the EQ: the tone filters, the dry copy and the
    // drive itself are left out. Their filters start again from silence when the drive moves.
    if (chain.leaveRestingDrivesOut && stages.drive.restsAt (params.drive->load (relaxed)))
    {
        stages.driveResting = true;
        return false;
    }
    if (stages.driveResting)
    {
        stages.drive.clearFilter();
        tone.reset();
        stages.driveResting = false;
    }

    // The drive blends against the block as it left the EQ.
    if (dryCopy.getNumSamples() >= n)
    {
        for (int c = 0; c < std::min (2, std::min (block.getNumChannels(), dryCopy.getNumChannels())); ++c)
        {
            dryCopy.copyFrom (c, 0, block, c, 0, n);
            dry[c] = dryCopy.getReadPointer (c);
        }
    }

    tone.processPre (left, right, n);
    return true;
}

void KelvoProcessor::runDrives (const int* tracks, int count, juce::AudioBuffer<float>* const* blocks,
                                const float* const (*dry)[2])
{
    float rawDrive[2] = {};
    float* channels[2][2] = {};
    int n = 0;
    for (int k = 0; k < count; ++k)
    {
        n = blocks[k]->getNumSamples();
        if (n <= 0 || blocks[k]->getNumChannels() < 1)
            return;
        rawDrive[k] = paramPtrs.tracks[tracks[k]].drive->load (relaxed);
        channels[k][0] = blocks[k]->getWritePointer (0);
        channels[k][1] = blocks[k]->getNumChannels() > 1 ? blocks[k]->getWritePointer (1) : nullptr;
    }

    // Two tracks' drives run side by side; each track's own result either way.
    auto* drives = chain.drives;
    if (count == 2 && blocks[1]->getNumSamples() == n)
        AsymmetricDrive::processTogether (drives[tracks[0]], channels[0], dry[0], rawDrive[0], drives[tracks[1]],
                                          channels[1], dry[1], rawDrive[1], n);
    else
        for (int k = 0; k < count; ++k)
            drives[tracks[k]].process (channels[k][0], channels[k][1], dry[k][0],
                                       channels[k][1] != nullptr ? dry[k][1] : nullptr, blocks[k]->getNumSamples(),
                                       rawDrive[k]);

    // The tone after the shaper follows this block's drive setting, not the smoothed one.
    for (int k = 0; k < count; ++k)
        chain.driveTones[tracks[k]].processPost (channels[k][0], channels[k][1], blocks[k]->getNumSamples(),
                                                 AsymmetricDrive::wetAmountFor (rawDrive[k]));
}
