/*
 * Renders a sound in one pass: the input is copied and mixed to mono, the onsets and the time map
 * are found on that mix, and each channel is then rendered through the same map, which gives the
 * channels one common timing. The snap gains are applied last, by output position. The caller's
 * stop predicate is reached through a thread-local pointer, and a cancelled render returns no
 * audio.
 */
#include "samples/Resynthesis.h"
#include <cmath>
#include "samples/FrameEngine.h"
#include "samples/OnsetDetector.h"
#include "samples/ResynthFrame.h"
#include "samples/TimeMap.h"

namespace resynth
{
namespace
{
constexpr int kLeastLength = 64;
constexpr int kMaxChannels = 2;
constexpr double kLeastStretch = 0.25;
constexpr double kMostStretch = 10.0;
constexpr double kElasticTolerance = 0.0001;

// The stop predicate of the render running on this thread, so renders on different threads each poll
// their own.
thread_local const std::function<bool()>* gShouldStop = nullptr;

// Borrows the caller's predicate for the length of one render and clears the pointer on every
// return path, so it never outlives the function it points to. A copy would clear the pointer
// early, hence the deleted copying.
struct StopPredicateScope
{
    explicit StopPredicateScope (const std::function<bool()>& predicate) { gShouldStop = &predicate; }
    ~StopPredicateScope() { gShouldStop = nullptr; }
    StopPredicateScope (const StopPredicateScope&) = delete;
    StopPredicateScope& operator= (const StopPredicateScope&) = delete;
};

// An empty function counts as no request to stop, since calling it would throw.
bool stopRequested() { return gShouldStop != nullptr && *gShouldStop && (*gShouldStop)(); }

Result outcomeOnly (Result::Outcome outcome)
{
    Result r;
    r.outcome = outcome;
    return r;
}
} // namespace

Result render (const juce::AudioBuffer<float>& source, int length, double sampleRate, const Settings& settings,
               const std::function<bool()>& shouldStop)
{
    const StopPredicateScope scope (shouldStop);

    // A caller's length never reaches past the source, and a rate that is not a real rate gives no
    // time constants to work with.
    length = std::min (length, source.getNumSamples());
    const int channels = std::min (source.getNumChannels(), kMaxChannels);
    // Written as a negation so that a NaN rate is refused too; isfinite then catches infinity.
    if (length < kLeastLength || channels < 1 || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return outcomeOnly (Result::Outcome::nothingToRender);

    // Decisions all channels share (onsets, the time map) are taken once on the mono mix.
    std::vector<std::vector<float>> input ((size_t) channels);
    std::vector<float> mono ((size_t) length, 0.0f);
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* data = source.getReadPointer (ch);
        input[(size_t) ch].assign (data, data + length);
        // Dividing by the channel count makes the mix an average, so two equal channels give the
        // same mix as one alone.
        for (int i = 0; i < length; ++i)
            mono[(size_t) i] += data[i] / (float) channels;
    }

    const auto onsets = detectOnsets (mono.data(), length, sampleRate);
    // With resynthesis off, or a stretch such as 1.00005, all weights are 1 and no sample is
    // favoured over another.
    const bool elastic = settings.on && std::abs (settings.stretch - 1.0) > kElasticTolerance;
    const auto weights = elastic ? elasticWeights (mono.data(), length, onsets, sampleRate)
                                 : std::vector<double> ((size_t) length, 1.0);
    const auto map = buildTimeMap (weights, onsets, std::clamp (settings.stretch, kLeastStretch, kMostStretch), length);
    if (stopRequested())
        return outcomeOnly (Result::Outcome::cancelled);

    const auto controls = deriveControls (settings, sampleRate);
    const int outLen = map.outLength();
    const bool snapping = settings.on && snapActive (controls);
    // Left empty without snap, so the loop below must test the same flag before it indexes the
    // gains.
    const auto gains = snapping ? snapGains (onsets, map, outLen, controls) : std::vector<double>();

    std::vector<std::vector<float>> output ((size_t) channels);
    for (int ch = 0; ch < channels; ++ch)
    {
        auto& out = output[(size_t) ch];
        if (! renderChannel (input[(size_t) ch], length, map, settings, controls, stopRequested, out))
            return outcomeOnly (Result::Outcome::cancelled);
        if (snapping)
            for (int o = 0; o < outLen; ++o)
                out[(size_t) o] *= (float) gains[(size_t) o];
        if (stopRequested())
            return outcomeOnly (Result::Outcome::cancelled);
        if (outLen == 0)
            return outcomeOnly (Result::Outcome::nothingToRender);
    }

    Result result;
    result.outcome = Result::Outcome::rendered;
    // The audio is allocated only once all channels are done, so no partly filled buffer is
    // returned.
    result.audio.setSize (channels, outLen);
    for (int ch = 0; ch < channels; ++ch)
        result.audio.copyFrom (ch, 0, output[(size_t) ch].data(), outLen);
    return result;
}
} // namespace resynth
