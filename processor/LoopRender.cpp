#include "processor/PluginProcessor.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// One seamless loop of a set of tracks, rendered offline beside the live audio path: the pattern
// plays for the pre-roll and then the loop, so every tail rings into the loop's start as it would
// when the loop repeats; the kick is rendered first as the ducking source when a track ducks; the
// master chain runs on fresh objects when asked; only the last loop is returned.

namespace
{
constexpr int kMasterChunk = 512;
constexpr double kDuckAttackSeconds = 0.0005;
constexpr double kDuckReleaseSeconds = 0.05;
constexpr double kFloorAmplitude = 1.0e-9;
constexpr float kSilentVolumeDb = -100.0f;

bool stopped (const std::function<bool()>& shouldStop) { return shouldStop != nullptr && shouldStop(); }

// The kick's level in dB frame by frame, followed as the audio thread follows it.
void followKick (const float* left, const float* right, float* db, juce::int64 numFrames, double rate)
{
    const double attack = 1.0 - std::exp (-1.0 / (kDuckAttackSeconds * rate));
    const double release = 1.0 - std::exp (-1.0 / (kDuckReleaseSeconds * rate));
    double env = 0.0;
    for (juce::int64 k = 0; k < numFrames; ++k)
    {
        const double x = std::max (std::abs (left[k]), std::abs (right[k]));
        env += (x > env ? attack : release) * (x - env);
        db[k] = (float) (20.0 * std::log10 (env + kFloorAmplitude));
    }
}
} // namespace

juce::AudioBuffer<float> KelvoProcessor::renderLoop (const juce::Array<int>& tracks, bool withMaster, double bpm,
                                                     double sampleRate, const std::function<bool()>& shouldStop)
{
    const auto plan = planLoop (tracks, withMaster, bpm, sampleRate);
    if (! (sampleRate > 0.0) || ! plan.fits())
        return {};
    if (tracks.isEmpty())
    {
        juce::AudioBuffer<float> silence (2, plan.loopSamples);
        silence.clear();
        return silence;
    }

    const int span = (int) plan.spanFrames, start = (int) plan.loopStart();
    juce::AudioBuffer<float> mix;
    std::vector<float> duckDb;
    try
    {
        // Asked for zeroed, the span's memory arrives untouched and is filled in as the render reaches
        // it, between the render blocks that look at the stop request; clearing it here would hold a
        // stop up for the whole span.
        mix.setSize (2, span, false, true);
        if (plan.sidechain)
            duckDb.resize ((size_t) span);
    }
    catch (const std::bad_alloc&)
    {
        return {}; // no memory for this loop: refused like one too long
    }
    float* mixLeft = mix.getWritePointer (0);
    float* mixRight = mix.getWritePointer (1);

    // The kick plays into the mix first, whether or not it is exported; its level is kept and the
    // mix cleared for the tracks.
    if (plan.sidechain)
    {
        renderTrackInto (0, plan.bpm, sampleRate, span, start, mixLeft, mixRight, nullptr, shouldStop);
        if (stopped (shouldStop))
            return {};
        followKick (mixLeft, mixRight, duckDb.data(), span, sampleRate);
        mix.clear();
    }

    bool anyRendered = false;
    for (int t : tracks)
    {
        anyRendered = renderTrackInto (t, plan.bpm, sampleRate, span, start, mixLeft, mixRight,
                                       plan.sidechain ? duckDb.data() : nullptr, shouldStop) ||
                      anyRendered;
        if (stopped (shouldStop))
            return {};
    }

    if (withMaster && anyRendered)
        runOfflineMaster (mix, plan, sampleRate, shouldStop);
    if (stopped (shouldStop))
        return {};

    juce::AudioBuffer<float> loop (2, plan.loopSamples);
    for (int c = 0; c < 2; ++c)
        loop.copyFrom (c, 0, mix, c, start, plan.loopSamples);
    return loop;
}

void KelvoProcessor::runOfflineMaster (juce::AudioBuffer<float>& mix, const LoopPlan& plan, double sampleRate,
                                       const std::function<bool()>& shouldStop)
{
    const float drive = paramPtrs.masterDrive->load (relaxed);
    const float defaultFeedback = paramPtrs.masterFdbk->load (relaxed);
    const float bufferTime = paramPtrs.masterBfr->load (relaxed);
    const float compAmount = paramPtrs.compOn->load (relaxed) > 0.5f ? paramPtrs.comp->load (relaxed) : 0.0f;
    const float volumeDb = paramPtrs.masterVolume->load (relaxed);
    const float gain = volumeDb > kSilentVolumeDb ? std::pow (10.0f, volumeDb * 0.05f) : 0.0f;

    EqStage eq;
    eq.prepare (sampleRate, 1.0f, simd::activeInstructionSet());
    MasterComp comp;
    comp.prepare (sampleRate);
    auto feedbackDrive = std::make_unique<MasterDrive>();
    feedbackDrive->prepare (sampleRate, juce::jlimit (0.0f, 1.0f, drive));

    float* left = mix.getWritePointer (0);
    float* right = mix.getWritePointer (1);
    const int span = mix.getNumSamples();
    for (int p = 0; p < span; p += kMasterChunk)
    {
        if (stopped (shouldStop))
            return;
        const int n = std::min (kMasterChunk, span - p);
        eq.process (left + p, right + p, n, effects.masterEq, true);
        comp.process (left + p, right + p, n, compAmount);

        // The feedback lock of the step the chunk begins in.
        const int step = (int) std::trunc ((p % plan.loopSamples) / plan.samplesPerStep) % kNumSteps;
        const float lock = pattern.plFdbk[step].load (relaxed);
        const float feedback = std::isnan (lock) ? defaultFeedback : lock;
        for (int done = 0; done < n; done += MasterDrive::kMaxChunk)
            feedbackDrive->processChunk (left + p + done, right + p + done, std::min (MasterDrive::kMaxChunk, n - done),
                                         drive, feedback, bufferTime);

        juce::FloatVectorOperations::multiply (left + p, gain, n);
        juce::FloatVectorOperations::multiply (right + p, gain, n);
    }
}
