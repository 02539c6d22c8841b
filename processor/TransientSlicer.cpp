#include "processor/TransientSlicer.h"
#include <algorithm>
#include <cmath>
#include "platform/RelaxedOrder.h"

namespace slicer
{
namespace
{
constexpr double kBlockSeconds = 0.002; // envelope resolution
constexpr double kGapSeconds = 0.06;    // two hits closer than this are one
constexpr float kRearmShare = 0.7f;     // of the threshold: the envelope must fall below it again
constexpr float kLoudestFloor = 1.0e-9f;
constexpr int kMostHits = SliceSettings::kMaxSlices - 1; // the first slice always starts at 0
constexpr float kSameStart = 0.0001f;                    // starts closer than this are one slice
constexpr float kUnchangedStart = 0.00001f;              // a re-detection this close leaves the fades alone
constexpr int kCellsPerBar = 16;

// Onset refinement windows around a hit's block, in milliseconds.
constexpr int kPostPeakMs = 10;    // the hit's own peak follows within this
constexpr int kPrePeakFromMs = 30; // the sound before the hit, up to ...
constexpr int kPrePeakToMs = 8;    // ... this long before it
constexpr int kSearchBackMs = 15;  // the onset is looked for from this long before the block
constexpr float kPostPeakShare = 0.25f;
constexpr float kPrePeakMargin = 1.5f;

struct Hit
{
    int pos;        // onset frame
    float strength; // the normalised envelope at the crossing
};

// The largest absolute value over all channels at each frame from `from` to `to` (exclusive).
float peakOver (const float* const* channels, int numChannels, int from, int to)
{
    float peak = 0.0f;
    for (int c = 0; c < numChannels; ++c)
    {
        const float* x = channels[c];
        for (int i = from; i < to; ++i)
            peak = std::max (peak, std::abs (x[i]));
    }
    return peak;
}

// The first frame from `from` to `to` (exclusive) at which some channel reaches `level`, or -1.
int firstReaching (const float* const* channels, int numChannels, int from, int to, float level)
{
    for (int i = from; i < to; ++i)
        for (int c = 0; c < numChannels; ++c)
            if (std::abs (channels[c][i]) >= level)
                return i;
    return -1;
}
} // namespace

double tempoFor (double bpm) { return bpm > 1.0 ? bpm : kDefaultBpm; }

double secondsOf (const SampleBuffer& buffer)
{
    return buffer.numSamples / buffer.sampleRate / std::max (buffer.stretch, 0.01);
}

int barCount (const SampleBuffer& buffer, int bars, double bpm)
{
    if (bars > 0)
        return bars;
    const double estimate = std::max (1.0, secondsOf (buffer) * tempoFor (bpm) / 240.0);
    // Not a number (a sound without a rate) counts as long.
    const double exponent = std::isnan (estimate) ? 3.0 : std::round (std::log2 (estimate));
    return 1 << (int) juce::jlimit (0.0, 3.0, exponent);
}

float threshold (float sensitivity)
{
    const float s = std::isnan (sensitivity) ? 0.5f : juce::jlimit (0.0f, 1.0f, sensitivity);
    return 0.9f - 0.51f * s;
}

std::vector<float> starts (const SampleBuffer& buffer, const SliceSettings& settings, double bpm)
{
    const int numChannels = std::min (buffer.numChannels, buffer.audio.getNumChannels());
    const int w = std::min (buffer.numSamples, buffer.audio.getNumSamples());
    if (w < 2 || numChannels < 1)
        return { 0.0f };

    const double sr = buffer.sampleRate;
    const float* const* x = buffer.audio.getArrayOfReadPointers();
    int blockLength = (int) (sr * kBlockSeconds);
    if (blockLength < 2)
        blockLength = 1;
    const int numBlocks = (w + blockLength - 1) / blockLength;

    // One pass for the envelope: each block's peak, the loudest block at 1.
    std::vector<float> env ((size_t) numBlocks);
    float loudest = 0.0f;
    for (int b = 0; b < numBlocks; ++b)
    {
        env[(size_t) b] = peakOver (x, numChannels, b * blockLength, std::min (w, (b + 1) * blockLength));
        loudest = std::max (loudest, env[(size_t) b]);
    }
    const float scale = 1.0f / std::max (kLoudestFloor, loudest);
    for (auto& e : env)
        e *= scale;

    const float thr = threshold (settings.sensitivity.load (relaxed));
    const float rearm = kRearmShare * thr;
    const int gapBlocks = std::max (1, (int) (kGapSeconds * sr / blockLength));
    const int ms = std::max (1, (int) (sr * 0.001));

    std::vector<Hit> hits;
    bool armed = env[0] < rearm;
    int lastHitBlock = 0;
    for (int b = 1; b < numBlocks; ++b)
    {
        const float e = env[(size_t) b];
        if (! armed)
        {
            armed = e < rearm;
            continue;
        }
        if (! (e >= thr && env[(size_t) b - 1] < thr) || b - lastHitBlock < gapBlocks)
            continue;

        // The onset: the first frame near the block that stands out both from what came before and
        // against the hit's own peak, set half a millisecond early so the slice keeps its attack.
        const int r = b * blockLength;
        const float post = kPostPeakShare * peakOver (x, numChannels, r, std::min (r + kPostPeakMs * ms, w));
        const int preFrom = std::max (0, r - kPrePeakFromMs * ms), preTo = std::min (r - kPrePeakToMs * ms, w);
        const float pre = preTo > preFrom ? kPrePeakMargin * peakOver (x, numChannels, preFrom, preTo) : 0.0f;
        const int found = firstReaching (x, numChannels, std::max (0, r - kSearchBackMs * ms),
                                         std::min (r + blockLength, w), std::max (pre, post));
        int onset = std::max (0, (found >= 0 ? found : r) - ms / 2);
        // Too close to the previous hit: the block itself is the onset.
        if (onset - lastHitBlock * blockLength < (gapBlocks / 2) * blockLength)
            onset = r;

        hits.push_back ({ onset, e });
        armed = false;
        lastHitBlock = b;
    }

    if ((int) hits.size() > kMostHits)
    {
        std::sort (hits.begin(), hits.end(), [] (const Hit& a, const Hit& b) { return a.strength > b.strength; });
        hits.resize ((size_t) kMostHits);
        std::sort (hits.begin(), hits.end(), [] (const Hit& a, const Hit& b) { return a.pos < b.pos; });
    }

    // At most one slice per cell of the sixteenth grid; a hit in the first cell belongs to slice 0.
    const int cells = kCellsPerBar * barCount (buffer, settings.bars.load (relaxed), bpm);
    std::vector<float> result { 0.0f };
    long long lastCell = 0;
    for (const auto& hit : hits)
    {
        const float f = (float) hit.pos / (float) w;
        const auto cell = (long long) std::round ((double) f * cells);
        if (f < 1.0f && f > result.back() + kSameStart && cell > lastCell)
        {
            result.push_back (f);
            lastCell = cell;
        }
    }
    return result;
}

void publish (SliceSettings& settings, const std::vector<float>& newStarts)
{
    const int count = juce::jlimit (1, SliceSettings::kMaxSlices, (int) newStarts.size());
    const int stored = settings.count.load (relaxed);
    bool same = count == stored;
    for (int i = 1; same && i < count; ++i)
        same = std::abs (settings.start[i].load (relaxed) - newStarts[(size_t) i]) < kUnchangedStart;

    if (! same && ! settings.fadeAll.load (relaxed))
    {
        for (int i = 0; i < SliceSettings::kMaxSlices; ++i)
        {
            settings.fadeIn[i].exchange (0.0f);
            settings.fadeOut[i].exchange (0.0f);
        }
    }
    if (count < stored)
        settings.count.exchange (count);
    settings.start[0].exchange (0.0f);
    for (int i = 1; i < count; ++i)
        settings.start[i].exchange (newStarts[(size_t) i]);
    settings.count.exchange (count);
}
} // namespace slicer
