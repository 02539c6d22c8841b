/*
 * Mixes a delayed part of the stage's own output into the input, saturates the sum and records the
 * result, so each repeat passes through the saturator again. Within a chunk, reading and writing
 * share one write position, which moves on only after the write. prepare() must come first to set
 * the rate-dependent glides.
 */
#include "processor/MasterDrive.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr float kFeedbackSeconds = 0.02f, kDelaySeconds = 0.015f;
constexpr float kMaxDelayMs = 500.0f; // "BFR" 1; "BFR" 0 gives 1 ms
constexpr float kFeedbackLevel = 0.28f;
constexpr float kReadingFeedback = 0.000001f;
constexpr float kMaxSample = 64.0f; // louder or non-finite output is not fed back
// Wrapping by mask needs a history length that is a power of two.
constexpr int kHistoryMask = MasterDrive::kHistoryLength - 1;
} // namespace

MasterDrive::MasterDrive() : historyLeft ((size_t) kHistoryLength, 0.0f), historyRight ((size_t) kHistoryLength, 0.0f)
{
}

void MasterDrive::prepare (double sampleRate, float drive)
{
    rate = sampleRate;
    const float r = (float) sampleRate;
    feedbackGlide = 1.0f - std::exp (-1.0f / (kFeedbackSeconds * r));
    delayGlide = 1.0f - std::exp (-1.0f / (kDelaySeconds * r));
    // Forces a new delay target, since the cached one counts samples at the old rate.
    targetFor = -1.0f;
    saturator.prepare (sampleRate);
    saturator.setDrive (drive);
    reset();
}

void MasterDrive::reset()
{
    historyLeft.assign ((size_t) kHistoryLength, 0.0f);
    historyRight.assign ((size_t) kHistoryLength, 0.0f);
    writePos = 0;
    smoothedFeedback = smoothedDelay = 0.0f;
}

void MasterDrive::readFeedback (float* left, float* right, int numSamples, float feedback, float target)
{
    for (int j = 0; j < numSamples; ++j)
    {
        smoothedFeedback += (feedback - smoothedFeedback) * feedbackGlide;
        smoothedDelay += (target - smoothedDelay) * delayGlide;
        // The lower bound keeps the read position at or before writePos - 1, the newest sample
        // written. With a delay of 32, the last sample of a full chunk (j = 31) reads exactly
        // there, and the unwritten neighbour gets weight 0.
        const double d = std::clamp ((double) smoothedDelay, (double) (j + 1), (double) kMaxDelay);
        double position = (double) (writePos + j) - d;
        if (position < 0.0)
            position += kHistoryLength;
        const int i0 = (int) position & kHistoryMask;
        const int i1 = (i0 + 1) & kHistoryMask;
        const float frac = (float) (position - std::floor (position));
        const float gain = kFeedbackLevel * smoothedFeedback;

        left[j] += gain * (historyLeft[(size_t) i0] + (historyLeft[(size_t) i1] - historyLeft[(size_t) i0]) * frac);
        if (right != nullptr)
            right[j] += gain *
                        (historyRight[(size_t) i0] + (historyRight[(size_t) i1] - historyRight[(size_t) i0]) * frac);
    }
}

void MasterDrive::writeHistory (const float* left, const float* right, int numSamples)
{
    // NaN fails the comparison as well, so it is stored as 0 and cannot circulate.
    const auto safe = [] (float x) { return std::abs (x) < kMaxSample ? x : 0.0f; };
    for (int j = 0; j < numSamples; ++j)
    {
        const int at = (writePos + j) & kHistoryMask;
        historyLeft[(size_t) at] = safe (left[j]);
        historyRight[(size_t) at] = safe (right != nullptr ? right[j] : left[j]);
    }
    writePos = (writePos + numSamples) & kHistoryMask;
}

void MasterDrive::processChunk (float* left, float* right, int numSamples, float drive, float feedback, float bfr)
{
    // Longer calls are split, so the shortest delay still reaches only earlier chunks.
    for (int start = 0; start < numSamples; start += kMaxChunk)
    {
        const int count = std::min (kMaxChunk, numSamples - start);
        runChunk (left + start, right != nullptr ? right + start : nullptr, count, drive, feedback, bfr);
    }
}

void MasterDrive::runChunk (float* left, float* right, int numSamples, float drive, float feedback, float bfr)
{
    if (bfr != targetFor)
    {
        targetFor = bfr;
        // The delay grows exponentially: "BFR" 0.5 gives about 22.4 ms, or 1073 samples at 48 kHz.
        const double samples = std::pow ((double) kMaxDelayMs, (double) bfr) * 0.001 * rate;
        delayTarget = (float) std::clamp (samples, (double) kMinDelay, (double) kMaxDelay);
    }
    // Zero means not yet set: after a reset the delay starts at its target instead of sweeping up
    // from 0.
    if (smoothedDelay <= 0.0f)
        smoothedDelay = delayTarget;

    // Reading continues until the feedback glide has faded out. The history is written even when
    // reading is skipped, so feedback turned up later finds recent output; the delay glide stands
    // still meanwhile.
    if (feedback > 0.0f || smoothedFeedback > kReadingFeedback)
        readFeedback (left, right, numSamples, feedback, delayTarget);
    saturator.process (left, right, numSamples, drive);
    writeHistory (left, right, numSamples);
}
