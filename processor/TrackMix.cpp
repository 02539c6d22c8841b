#include "processor/PluginProcessor.h"
#include "processor/SampleSanitiser.h"
#include "processor/TrackOutput.h"
#include <cmath>
#include <cstring>
#include <limits>
#include "platform/RelaxedOrder.h"

// One track's signal flow, after its voices have started: the voices summed, sanitised and filtered,
// the looper's history, the inserts and sends, pan, delay and reverb returns, level, width, ducking by
// the kick track and the mute ramp into the output.

namespace
{
constexpr int kMaxFilterChanges = 32; // gain changes the track filter takes in one pass
constexpr double kLevelGlideSeconds = 0.005;
constexpr double kMuteRampSeconds = 0.003;
constexpr float kDuckOff = 0.001f;
constexpr double kFloorAmplitude = 1.0e-9;
} // namespace

void KelvoProcessor::renderTracks (EngineBlock& block, juce::AudioBuffer<float>& out)
{
    // Tracks go two at a time up to their filters: both tracks' voices are summed first, so that the
    // two filters' recursions run side by side; the rest of each track then follows in track order.
    juce::AudioBuffer<float>* buffers[2] = { &chain.trackBuffer, &chain.partnerTrackBuffer };
    juce::AudioBuffer<float>* dryBuffers[2] = { &chain.insertDryBuffer, &chain.partnerInsertDryBuffer };
    for (int t = 0; t < kNumTracks; t += 2)
    {
        bool sounding[2];
        int tracks[2], count = 0;
        float* left[2] = {};
        float* right[2] = {};
        for (int k = 0; k < 2; ++k)
        {
            sounding[k] = startTrack (t + k, block, *buffers[k]);
            if (sounding[k])
            {
                tracks[count] = t + k;
                left[count] = buffers[k]->getWritePointer (0);
                right[count] = buffers[k]->getWritePointer (1);
                ++count;
            }
        }
        runTrackFilters (tracks, count, block, left, right);

        bool ready[2] = {};
        const float* dry[2][2] = {};
        int driven[2], drivenCount = 0;
        juce::AudioBuffer<float>* drivenBlocks[2] = {};
        juce::AudioBuffer<float> views[2];
        for (int k = 0; k < 2; ++k)
        {
            bool driveRuns = false;
            if (sounding[k])
                ready[k] = runTrackToDrive (t + k, block, *buffers[k], *dryBuffers[k], dry[drivenCount], driveRuns);
            if (ready[k] && driveRuns)
            {
                views[drivenCount].setDataToReferTo (buffers[k]->getArrayOfWritePointers(), 2, block.n);
                drivenBlocks[drivenCount] = &views[drivenCount];
                driven[drivenCount++] = t + k;
            }
        }
        runDrives (driven, drivenCount, drivenBlocks, dry);

        for (int k = 0; k < 2; ++k)
        {
            if (t + k == 1)
                followSidechain (block.n);
            if (ready[k])
                finishTrack (t + k, block, *buffers[k], out);
        }
    }
}

bool KelvoProcessor::startTrack (int t, EngineBlock& block, juce::AudioBuffer<float>& signal)
{
    // A track without a sound does nothing at all this block: its voices stop, its tails with them.
    if (! block.hasSound (t))
    {
        silenceTrackVoices (t);
        return false;
    }

    const int n = block.n;
    float* left = signal.getWritePointer (0);
    float* right = signal.getWritePointer (1);
    juce::FloatVectorOperations::clear (left, n);
    juce::FloatVectorOperations::clear (right, n);

    const auto& sound = *block.buffer (t);
    for (auto& voice : voicePool.voices[t])
        if (voice.active)
            renderVoice (voice, voice.buffer != nullptr ? *voice.buffer : sound, left, right, n);
    sanitiseSamples (left, n);
    sanitiseSamples (right, n);

    auto* marks = block.marks[t];
    const int markCount = block.markCount[t];
    std::sort (marks, marks + markCount, [] (const StepMark& a, const StepMark& b) { return a.offset < b.offset; });
    return true;
}

bool KelvoProcessor::runTrackToDrive (int t, EngineBlock& block, juce::AudioBuffer<float>& signal,
                                      juce::AudioBuffer<float>& dryCopy, const float** dry, bool& driveRuns)
{
    driveRuns = false;
    float* left = signal.getWritePointer (0);
    float* right = signal.getWritePointer (1);
    runLooperHistory (t, block, left, right);
    if (! chain.trackFilters[t].isFinite())
    {
        // A filter that blew up starts again from its knobs; the track sits this block out.
        const auto& p = paramPtrs.tracks[t];
        const auto glide = (float) std::exp (-TrackFilter::kUpdateInterval / (TrackFilter::kGlideSeconds * hostRate));
        chain.trackFilters[t].prepare (hostRate, p.lpCutoff->load (relaxed), p.hpCutoff->load (relaxed), glide);
        return false;
    }

    juce::AudioBuffer<float> trackView (signal.getArrayOfWritePointers(), 2, block.n);
    driveRuns = runInsertsBeforeDrive (
        t, trackView, dryCopy, block.marks[t], block.markCount[t], dry,
        { chain.trackEqStages[t], chain.driveTones[t], chain.drives[t], chain.driveResting[t] }, true);
    return true;
}

void KelvoProcessor::finishTrack (int t, EngineBlock& block, juce::AudioBuffer<float>& signal,
                                  juce::AudioBuffer<float>& out)
{
    const int n = block.n;
    float* left = signal.getWritePointer (0);
    float* right = signal.getWritePointer (1);
    const auto* marks = block.marks[t];
    const int markCount = block.markCount[t];

    float* delayLeft = chain.delaySendBuffer.getWritePointer (0);
    float* delayRight = chain.delaySendBuffer.getWritePointer (1);
    float* reverbLeft = chain.reverbSendBuffer.getWritePointer (0);
    float* reverbRight = chain.reverbSendBuffer.getWritePointer (1);
    const double bpm = readouts.bpmTimes100.load (relaxed) / 100.0;
    const auto resting = restSendEffects (chain.sendRides[t], chain.delays[t], chain.reverbs[t], marks, markCount, t, n,
                                          bpm);
    chain.restingSends[t] = resting;
    runSends (chain.sendRides[t], left, right, delayLeft, delayRight, reverbLeft, reverbRight, n, marks, markCount, t,
              resting);

    applyPan (t, n, left, right);

    returnSends (resting, chain.delays[t], chain.reverbs[t], chain.delaySendBuffer, chain.reverbSendBuffer, left, right,
                 n, bpm, t);

    applyLevel (t, block, left, right);
    trackout::width (effects.driveFx[t].width.load (relaxed), left, right, n);

    if (t == 0)
    {
        // The ducking source is taken before the mute ramp: a muted kick still ducks.
        chain.sidechainBuffer.copyFrom (0, 0, left, n);
        chain.sidechainBuffer.copyFrom (1, 0, right, n);
    }
    else
    {
        trackout::duck (effects.driveFx[t].sidechain.load (relaxed), chain.sidechainDb.getReadPointer (0), left, right,
                        n);
    }

    mixIntoOutput (t, block, left, right, out);
}

void KelvoProcessor::followSidechain (int numSamples)
{
    const float* kickLeft = chain.sidechainBuffer.getReadPointer (0);
    const float* kickRight = chain.sidechainBuffer.getReadPointer (1);
    float* envelopeDb = chain.sidechainDb.getWritePointer (0);
    auto& envelope = chain.sidechainEnv;
    const auto& coeffs = chain.sidechainCoeffs;

    // Attack while the kick is above the envelope, else release.
    const auto follow = [&] (int i)
    {
        const double x = std::max (std::abs (kickLeft[i]), std::abs (kickRight[i]));
        envelope += (x - envelope) * (x > envelope ? coeffs[0] : coeffs[1]);
    };

    // The level in decibels is for the tracks that duck; with none ducking only the envelope moves
    // on, and the block's levels read as below every threshold, so that a track whose ducking is
    // turned up from here on in this block starts to duck with the next.
    bool anyDucks = false;
    for (int t = 1; t < kNumTracks; ++t)
        anyDucks = anyDucks || effects.driveFx[t].sidechain.load (relaxed) > kDuckOff;
    if (! anyDucks)
    {
        for (int i = 0; i < numSamples; ++i)
            follow (i);
        juce::FloatVectorOperations::fill (envelopeDb, -std::numeric_limits<float>::infinity(), numSamples);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            follow (i);
            envelopeDb[i] = (float) (20.0 * std::log10 (envelope + kFloorAmplitude));
        }
    }
}

namespace
{
// A filter's gain changes over the rest of a block, from start on.
struct FilterPlan
{
    TrackFilter::GainChange changes[kMaxFilterChanges];
    int count = 0, start = 0;
};
} // namespace

void KelvoProcessor::runTrackFilters (const int* tracks, int count, const EngineBlock& block, float* const* left,
                                      float* const* right)
{
    // The gains change only at events: a step mark, or the coefficient update every 16 samples. They
    // hang on the cutoffs, knobs and locks, never on the audio, so the block's changes are worked out
    // first and each filter runs them in one pass (more for a block with more changes than a plan
    // holds: the part before is filtered as the plan fills).
    FilterPlan plans[2];
    for (int k = 0; k < count; ++k)
    {
        const int t = tracks[k];
        auto& filter = chain.trackFilters[t];
        auto& plan = plans[k];
        const float lowPassKnob = paramPtrs.tracks[t].lpCutoff->load (relaxed);
        const float highPassKnob = paramPtrs.tracks[t].hpCutoff->load (relaxed);
        const auto* marks = block.marks[t];
        const int markCount = block.markCount[t];
        const auto sameGains = [] (const TrackFilter::Gains& a, const TrackFilter::Gains& b)
        { return std::memcmp (&a, &b, sizeof a) == 0; };

        plan.changes[0] = { 0, filter.gains() };
        plan.count = 1;
        int next = 0;
        for (int i = 0; i < block.n;)
        {
            for (; next < markCount && marks[next].offset <= i; ++next)
            {
                const auto& mark = marks[next];
                filter.lpLock = mark.locksOff ? NAN : pattern.plLP[t][mark.step].load (relaxed);
                filter.hpLock = mark.locksOff ? NAN : pattern.plHP[t][mark.step].load (relaxed);
                filter.countdown = 0;
            }
            if (filter.countdown-- < 2)
            {
                filter.updateCoefficients (lowPassKnob, highPassKnob);
                filter.countdown = TrackFilter::kUpdateInterval;
                if (! sameGains (filter.gains(), plan.changes[plan.count - 1].gains))
                {
                    if (plan.count == kMaxFilterChanges)
                    {
                        filter.process (left[k] + plan.start, right[k] + plan.start, i - plan.start, plan.changes,
                                        plan.count);
                        plan.start = i;
                        plan.count = 0;
                    }
                    plan.changes[plan.count++] = { i - plan.start, filter.gains() };
                }
            }
            int end = std::min (block.n, i + filter.countdown);
            if (next < markCount)
                end = std::min (end, marks[next].offset);
            filter.countdown -= end - i - 1;
            i = end;
        }
    }

    if (count == 2 && plans[0].start == 0 && plans[1].start == 0 && block.n > 0)
    {
        const int n = block.n;
        float* const first[2] = { left[0], right[0] };
        float* const second[2] = { left[1], right[1] };
        TrackFilter::processTogether (chain.trackFilters[tracks[0]], first, plans[0].changes, plans[0].count,
                                      chain.trackFilters[tracks[1]], second, plans[1].changes, plans[1].count, n);
        return;
    }
    for (int k = 0; k < count; ++k)
    {
        const int start = plans[k].start;
        if (block.n > start)
            chain.trackFilters[tracks[k]].process (left[k] + start, right[k] + start, block.n - start, plans[k].changes,
                                                   plans[k].count);
    }
}

void KelvoProcessor::applyPan (int t, int numSamples, float* left, float* right)
{
    trackout::pan (chain.panNow[t], juce::jlimit (-1.0f, 1.0f, paramPtrs.tracks[t].trkPan->load (relaxed)), hostRate,
                   left, right, numSamples);
}

void KelvoProcessor::applyLevel (int t, const EngineBlock& block, float* left, float* right)
{
    const auto glide = (float) (1.0 - std::exp (-1.0 / (kLevelGlideSeconds * hostRate)));
    trackout::level (chain.levelGains[t], paramPtrs.tracks[t].level->load (relaxed), glide, block.marks[t],
                     block.markCount[t], pattern.plLvl[t], left, right, block.n);
}

void KelvoProcessor::mixIntoOutput (int t, const EngineBlock& block, const float* left, const float* right,
                                    juce::AudioBuffer<float>& out)
{
    const float step = 1.0f / (float) std::max (1, (int) (kMuteRampSeconds * hostRate));
    const int changeAt = chain.silenceChangeAt[t];
    float g = chain.muteGains[t];
    float target = chain.silenced[t] ? 0.0f : 1.0f;

    float* outLeft = out.getWritePointer (0);
    float* outRight = block.outputChannels > 1 ? out.getWritePointer (1) : nullptr;
    if (g == target && changeAt < 0)
    {
        // No ramp running or due: the track joins the output at one gain.
        if (g != 0.0f)
        {
            juce::FloatVectorOperations::addWithMultiply (outLeft, left, g, block.n);
            if (outRight != nullptr)
                juce::FloatVectorOperations::addWithMultiply (outRight, right, g, block.n);
        }
    }
    else
    {
        for (int i = 0; i < block.n; ++i)
        {
            if (i == changeAt)
                target = chain.pendingSilenced[t] ? 0.0f : 1.0f;
            g = g < target ? std::min (target, g + step) : std::max (target, g - step);
            outLeft[i] += left[i] * g;
            if (outRight != nullptr)
                outRight[i] += right[i] * g;
        }
    }

    if (changeAt >= 0)
        chain.silenced[t] = chain.pendingSilenced[t];
    chain.muteGains[t] = g;
    if (chain.silenced[t] && g == 0.0f)
        silenceTrackVoices (t);
}
