#include "processor/DottedDelay.h"
#include <cmath>
#include "processor/AllpassLineWide.h"
#include "processor/SilenceScan.h"
#include "processor/TanhRun.h"

const float DottedDelay::kDiffMs[2][4] = { { 0.34f, 0.69f, 1.11f, 1.76f }, { 0.39f, 0.8f, 1.23f, 1.89f } };

namespace
{
constexpr double kLineSeconds = 2.0;
constexpr int kLinePadding = 4;
constexpr double kTimeRampSeconds = 0.25;
constexpr double kFadeRampSeconds = 0.02;
constexpr double kMinTempo = 20.0, kMaxTempo = 999.0;
constexpr double kDottedEighthBeats = 0.75;
constexpr double kDcCornerHz = 10.0;
constexpr float kMaxFeedback = 0.99f;
constexpr float kCrossEcho = 0.8f; // each side hears the other side's line this much
constexpr float kMonoEcho = 0.9f;
constexpr float kEchoLevel = 1.12201846f; // +1 dB
constexpr float kDiffusion = 0.4f;
} // namespace

double DottedDelay::limitTempo (double bpm) { return bpm < kMinTempo ? kMinTempo : std::min (bpm, kMaxTempo); }

void DottedDelay::prepare (double sampleRate, float amount, double bpm, simd::InstructionSet instructionSet)
{
    rate = sampleRate;
    lineLength = (int) std::ceil (kLineSeconds * sampleRate) + kLinePadding;
    lines.assign ((size_t) lineLength * kLanes, 0.0f);
    writeIndex = 0;

    delayTime.reset ((int) std::floor (kTimeRampSeconds * sampleRate));
    const double startSeconds = kDottedEighthBeats * 60.0 / limitTempo (bpm);
    delayTime.setCurrentAndTargetValue (
        (float) std::min ((double) (lineLength - kLinePadding), startSeconds * sampleRate));
    crossfade.reset ((int) std::floor (kFadeRampSeconds * sampleRate));
    crossfade.setCurrentAndTargetValue (juce::jlimit (0.0f, 1.0f, amount));

    saturator.prepare (sampleRate, instructionSet);
    wetIn.setSize (2, kScratchSamples);
    wetOut.setSize (2, kScratchSamples);
    bandStage.prepare (sampleRate, 1.0f, instructionSet);

    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            diffusers[c][k].resize ((int) std::lround (kDiffMs[c][k] * 0.001 * sampleRate));

    dcPole = (float) (1.0 - 2.0 * juce::MathConstants<double>::pi * kDcCornerHz / sampleRate);
    wideForms = simd::runsWide (instructionSet);
    fadeFor = -1.0f;
    reset();
}

void DottedDelay::reset()
{
    std::fill (lines.begin(), lines.end(), 0.0f);
    for (auto& channel : diffusers)
        for (auto& diffuser : channel)
            diffuser.clear();
    dcIn = dcOut = simd::Float4 {};
    writeIndex = 0;
    silentWrites = lineLength;
    resting = false;
    saturator.reset();
    bandStage.reset();
}

int DottedDelay::runLength (int remaining) const
{
    // A run's reads all come from before its first write, so the run may not be longer than the
    // shortest delay it glides through, less a sample for the interpolation's second tap and one
    // for the glide's rounding; and its writes stop at the end of the line.
    const float shortest = std::min (delayTime.getCurrentValue(), delayTime.getTargetValue());
    const int free = (int) shortest - 2;
    return std::max (1, std::min ({ remaining, kRun, free, lineLength - writeIndex }));
}

void DottedDelay::runEchoes (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float feedback)
{
    float* send[2] = { buffer.getWritePointer (0), numChannels > 1 ? buffer.getWritePointer (1) : nullptr };
    const float* in[2] = { wetIn.getReadPointer (0), wetIn.getReadPointer (numChannels > 1 ? 1 : 0) };
    float* out[2] = { wetOut.getWritePointer (0), wetOut.getWritePointer (1) };
    const bool stereo = numChannels > 1;
    // The DC blockers' states stay in locals over the block: the only recursion of a run.
    simd::Float4 lastIn = dcIn, lastOut = dcOut;
    const simd::Float4 feedback4 = simd::splat (feedback);
    for (int start = 0; start < numSamples;)
    {
        const int count = runLength (numSamples - start);
        float blocked[kRun * kLanes];

        // The echoes of the run, read from the lines as they stood before it.
        const auto nextFade = [this]
        {
            const float a = crossfade.getNextValue();
            if (a != fadeFor)
            {
                fadeFor = a;
                sendGain = (float) std::cos (a * juce::MathConstants<double>::pi / 2.0);
                echoGain = (float) std::sin (a * juce::MathConstants<double>::pi / 2.0) * kEchoLevel;
            }
        };
        const auto readAt = [this] (double d, int i, int& i0, float& frac)
        {
            double position = writeIndex + i - d;
            if (position < 0.0)
                position += lineLength;
            i0 = (int) position;
            frac = (float) (position - i0);
        };
        const auto nextFrame = [this] (int i0) { return i0 + 1 == lineLength ? 0 : i0 + 1; };
        // The echo between frame i0 and the next, `frac` of the way.
        const auto echoAt = [this, &nextFrame] (int i0, float frac)
        {
            const simd::Float4 y0 = simd::load (lines.data() + (size_t) i0 * kLanes);
            return y0 + (simd::load (lines.data() + (size_t) nextFrame (i0) * kLanes) - y0) * frac;
        };
        // What one echo y does at sample i of the run: line A takes the input and line B's echo,
        // line B line A's echo, so echoes alternate; the feeds are DC-blocked into `blocked`, and
        // the send fades while the echoes come out. The feed's lanes are the sums where there is
        // an input and the products alone where there is none (0 + -0 would lose the sign).
        const auto echo = [&] (int i, simd::Float4 y)
        {
            const int at = start + i;
            const simd::Float4 crossed = feedback4 * simd::shuffle<bLeft, aLeft, bRight, aRight> (y, y);
            const simd::Float4 summed = simd::Float4 { in[0][at], 0.0f, in[1][at], 0.0f } + crossed;
            const simd::Float4 feed = simd::shuffle<0, 5, 2, 7> (summed, crossed);
            const simd::Float4 b = feed - lastIn + dcPole * lastOut;
            lastIn = feed;
            lastOut = b;
            simd::store (blocked + i * kLanes, b);

            send[0][at] *= sendGain;
            if (stereo)
            {
                send[1][at] *= sendGain;
                out[0][at] = (y[aLeft] + kCrossEcho * y[bLeft]) * echoGain;
                out[1][at] = (kCrossEcho * y[aRight] + y[bRight]) * echoGain;
            }
            else
            {
                out[0][at] = kMonoEcho * (y[aLeft] + y[bLeft]) * echoGain;
            }
        };
        if (! delayTime.isSmoothing() && ! crossfade.isSmoothing())
        {
            // A steady time keeps the read's fraction (the position is exact in double) and moves
            // its frame on by one a sample.
            int i0;
            float frac;
            readAt (delayTime.getNextValue(), 0, i0, frac);
            nextFade();
            for (int i = 0; i < count; ++i)
            {
                echo (i, echoAt (i0, frac));
                i0 = nextFrame (i0);
            }
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                const double d = delayTime.getNextValue();
                nextFade();
                int i0;
                float frac;
                readAt (d, i, i0, frac);
                echo (i, echoAt (i0, frac));
            }
        }

        // The saturated feeds go into the run's frames, which lie side by side in the lines.
        float* frames = lines.data() + (size_t) writeIndex * kLanes;
        const auto tanhRun = wideForms ? simd::tanhRunWide : simd::tanhRun;
        if (stereo)
        {
            tanhRun (blocked, frames, count * kLanes);
        }
        else
        {
            tanhRun (blocked, blocked, count * kLanes);
            for (int i = 0; i < count; ++i)
            {
                frames[i * kLanes + aLeft] = blocked[i * kLanes + aLeft];
                frames[i * kLanes + bLeft] = blocked[i * kLanes + bLeft];
            }
        }
        const auto sounds = [frames] (int i)
        {
            const simd::Int4 nonZero = simd::load (frames + i * kLanes) != 0.0f;
            return (nonZero[0] | nonZero[1] | nonZero[2] | nonZero[3]) != 0;
        };
        int lastSounding = count - 1;
        while (lastSounding >= 0 && ! sounds (lastSounding))
            --lastSounding;
        silentWrites = lastSounding >= 0 ? count - 1 - lastSounding : std::min (lineLength, silentWrites + count);

        writeIndex += count;
        if (writeIndex == lineLength)
            writeIndex = 0;
        start += count;
    }

    // With one channel only the left pair runs: the right lanes are put back as they were.
    dcIn = stereo ? lastIn : simd::Float4 { lastIn[aLeft], lastIn[bLeft], dcIn[aRight], dcIn[bRight] };
    dcOut = stereo ? lastOut : simd::Float4 { lastOut[aLeft], lastOut[bLeft], dcOut[aRight], dcOut[bRight] };
}

bool DottedDelay::skipSilence (juce::AudioBuffer<float>& buffer, int numChannels, int n)
{
    // A delay whose lines still sound is not skipped, whatever its send.
    if (! resting && silentWrites < lineLength)
        return false;
    for (int c = 0; c < numChannels; ++c)
    {
        const float* send = buffer.getReadPointer (c);
        if (! silence::allZero (send, n) &&
            juce::FloatVectorOperations::findMinAndMax (send, n) != juce::Range<float>())
            return false;
    }
    if (! restsOnSilence())
        return false;

    // Everything the block would have done to a silent delay: the glides and the write position
    // move on, the leveller's envelopes fall, and zeros come out.
    moveOnSilently (numChannels, n);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (c), n);
    return true;
}

bool DottedDelay::restThrough (int numChannels, int numSamples, double bpm, const DelayFxSettings& settings)
{
    numChannels = std::min (numChannels, 2);
    if (numChannels <= 0 || numSamples <= 0)
        return false;
    // Followed as process follows them: a process call after a refusal sets the same targets again,
    // which changes nothing.
    followSettings (bpm, settings);
    if (! resting && silentWrites < lineLength)
        return false;
    if (! restsOnSilence())
        return false;
    moveOnSilently (numChannels, numSamples);
    return true;
}

bool DottedDelay::restsOnSilence()
{
    // After a skipped block the lines, the DC blockers, the saturator's filter and the diffusers
    // hold the zeros it left, so only the band-pass needs looking at.
    if (! resting)
    {
        if (silentWrites < lineLength)
            return false;
        for (int k = 0; k < kLanes; ++k)
            if (dcIn[k] != 0.0f || dcOut[k] != 0.0f)
                return false;
        if (! saturator.filterIsSilent())
            return false;
        for (const auto& channel : diffusers)
            for (const auto& diffuser : channel)
                for (float v : diffuser.buffer)
                    if (v != 0.0f)
                        return false;
    }
    return bandStage.restsOnSilence (band);
}

void DottedDelay::moveOnSilently (int numChannels, int n)
{
    saturator.skipSilence (numChannels, n);
    for (int i = 0; i < n && (delayTime.isSmoothing() || crossfade.isSmoothing()); ++i)
    {
        delayTime.getNextValue();
        crossfade.getNextValue();
    }
    writeIndex = (int) (((juce::int64) writeIndex + n) % lineLength);
    silentWrites = lineLength;
    for (auto& channel : diffusers)
        for (auto& diffuser : channel)
            diffuser.index = (int) (((juce::int64) diffuser.index + n) % diffuser.length);
    resting = true;
}

float DottedDelay::followSettings (double bpm, const DelayFxSettings& settings)
{
    const double seconds = settings.sync.load (std::memory_order_relaxed)
                               ? settings.beats.load (std::memory_order_relaxed) * 60.0 / limitTempo (bpm)
                               : settings.timeMs.load (std::memory_order_relaxed) / 1000.0;
    delayTime.setTargetValue ((float) std::max (1.0, std::min (seconds * rate, (double) (lineLength - kLinePadding))));

    const float hp = settings.hp.load (std::memory_order_relaxed), lp = settings.lp.load (std::memory_order_relaxed);
    if (hp != band.hp.load (std::memory_order_relaxed) || lp != band.lp.load (std::memory_order_relaxed))
    {
        band.hp.store (hp, std::memory_order_relaxed);
        band.lp.store (lp, std::memory_order_relaxed);
        band.version.fetch_add (1, std::memory_order_relaxed);
    }
    crossfade.setTargetValue (1.0f);
    return juce::jlimit (0.0f, kMaxFeedback, settings.feedback.load (std::memory_order_relaxed));
}

void DottedDelay::process (juce::AudioBuffer<float>& buffer, double bpm, const DelayFxSettings* settings)
{
    jassert (settings != nullptr);
    const int n = buffer.getNumSamples();
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    if (settings == nullptr || numChannels == 0 || n == 0)
        return;

    // A block longer than any before grows the scratch; the only allocation process may make.
    if (n > wetIn.getNumSamples())
        wetIn.setSize (2, n);
    if (n > wetOut.getNumSamples())
        wetOut.setSize (2, n);

    const float feedback = followSettings (bpm, *settings);
    if (skipSilence (buffer, numChannels, n))
        return;
    resting = false;

    for (int c = 0; c < numChannels; ++c)
        wetIn.copyFrom (c, 0, buffer, c, 0, n);
    saturator.process (wetIn.getWritePointer (0), numChannels > 1 ? wetIn.getWritePointer (1) : nullptr, n);

    runEchoes (buffer, numChannels, n, feedback);

    float* wetLeft = wetOut.getWritePointer (0);
    float* wetRight = numChannels > 1 ? wetOut.getWritePointer (1) : nullptr;
    bandStage.process (wetLeft, wetRight, n, band, true);
    for (int c = 0; c < numChannels; ++c)
    {
        // The stages follow one another without feedback between them: each runs over the block.
        float* wet = wetOut.getWritePointer (c);
        for (auto& diffuser : diffusers[c])
        {
            if (wideForms)
                allpassRunWide (diffuser, wet, n, kDiffusion);
            else
                diffuser.process (wet, n, kDiffusion);
        }
        buffer.addFrom (c, 0, wetOut, c, 0, n);
    }
}
