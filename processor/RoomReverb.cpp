#include "processor/RoomReverb.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr double kMaxPreDelayMs = 250.0;
constexpr int kPreDelayPadding = 4;
constexpr int kLinePadding = 4;
constexpr double kModulationHeadroomMs = 1.2;  // room for the modulation above each line's length
constexpr double kSpreadRampSeconds = 0.4;
constexpr double kPreDelayRampSeconds = 0.2;
constexpr float kPreparedSpread = 0.7144f;
constexpr double kTwoPi = 6.28318530717958647692;

// Line lengths at full spread, modulation rates and start phases of the eight network lines.
constexpr float kLineMs[RoomReverb::kNumLines] = { 43.1f, 49.7f, 56.3f, 62.9f, 71.3f, 79.1f, 87.7f, 97.3f };
constexpr double kModulationHz[RoomReverb::kNumLines] = { 0.11, 0.203, 0.296, 0.389, 0.482, 0.575, 0.668, 0.761 };
constexpr double kStartPhase[RoomReverb::kNumLines] = { 0.0, 0.79, 1.58, 2.37, 3.16, 3.95, 4.74, 5.53 };

constexpr float kMinDecaySeconds = 0.1f, kDecaySpan = 70.0f;  // 0.1 s at size 0, 7 s at size 1
constexpr float kMinSpread = 0.32f, kSpreadSpan = 0.68f;
constexpr float kTailMarginSeconds = 0.75f;                   // silence beyond the decay before sleeping
constexpr float kLargeRoomSize = 0.8f;                        // above: brighter, deeper modulation
constexpr double kDampingHz = 7500.0, kDampingSpanHz = 6500.0, kMaxDampingFraction = 0.45;
constexpr float kDepthMs = 0.35f, kDepthSpanMs = 0.25f;
constexpr float kDiffusion = 0.62f, kDiffusionDecay = 0.4f, kMinDiffusionShare = 0.25f;
constexpr float kOutputLevel = 1.40917313f;
constexpr float kMaxLineValue = 8.0f;  // anything louder (or not a number) is dropped from the network
} // namespace

void RoomReverb::prepare (double sampleRate)
{
    // Diffuser lengths in ms, in processing order, left then right.
    static const float kDiffMs[2][4] = { { 4.77f, 3.59f, 12.73f, 9.31f }, { 5.23f, 3.17f, 11.89f, 8.71f } };

    rate = sampleRate;
    const double m = sampleRate / 1000.0;
    preDelayLength = (int) std::ceil (kMaxPreDelayMs * m) + kPreDelayPadding;
    for (auto& line : preDelay)
        line.assign ((size_t) preDelayLength, 0.0f);

    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            diffusers[c][k].resize ((int) std::lround (kDiffMs[c][k] * m));

    lineStride = 1;
    for (int i = 0; i < kNumLines; ++i)
    {
        baseLength[i] = (float) (kLineMs[i] * m);
        lineSize[i] = (int) std::ceil (baseLength[i] + kModulationHeadroomMs * m) + kLinePadding;
        lineStride = std::max (lineStride, lineSize[i]);
        phaseIncrement[i] = (float) (kTwoPi * kModulationHz[i] / sampleRate);
        phase[i] = kStartPhase[i];
        rotationCos[i] = (float) std::cos ((double) phaseIncrement[i]);
        rotationSin[i] = (float) std::sin ((double) phaseIncrement[i]);
    }
    network.assign ((size_t) (lineStride * kNumLines), 0.0f);

    spread.reset ((int) std::floor (kSpreadRampSeconds * sampleRate));
    spread.setCurrentAndTargetValue (kPreparedSpread);
    preDelayTime.reset ((int) std::floor (kPreDelayRampSeconds * sampleRate));
    preDelayTime.setCurrentAndTargetValue (0.0f);

    bandStage.order = 1;
    bandStage.prepare (sampleRate, 1.0f);
    reset();
}

void RoomReverb::reset()
{
    for (auto& line : preDelay)
        std::fill (line.begin(), line.end(), 0.0f);
    for (auto& channel : diffusers)
        for (auto& diffuser : channel)
            diffuser.clear();
    std::fill (network.begin(), network.end(), 0.0f);
    std::fill (std::begin (dampState), std::end (dampState), 0.0f);
    preDelayWrite = lineWrite = 0;
    silentCount = kAsleepCount;
    bandStage.reset();
}

RoomReverb::BlockConstants RoomReverb::blockConstants (float size, float decaySeconds) const
{
    BlockConstants k;
    const float p = spread.getCurrentValue();
    for (int i = 0; i < kNumLines; ++i)
        k.lineGain[i] = std::pow (10.0f, -3.0f * baseLength[i] * p / (decaySeconds * (float) rate));

    const float t = juce::jlimit (0.0f, 1.0f, (size - kLargeRoomSize) / (1.0f - kLargeRoomSize));
    const float h = t * t * (3.0f - 2.0f * t);
    const double dampingHz = std::min (kMaxDampingFraction * rate, kDampingHz + kDampingSpanHz * h);
    k.dampingFactor = (float) (1.0 - std::exp (-kTwoPi * dampingHz / rate));
    k.depth = (kDepthMs + kDepthSpanMs * h) * (float) rate / 1000.0f;
    k.diffusion = kDiffusion * juce::jlimit (kMinDiffusionShare, 1.0f, decaySeconds / kDiffusionDecay);
    k.outputGain = kOutputLevel / std::sqrt (1.0f + decaySeconds);
    return k;
}

bool RoomReverb::sleepsThrough (const float* left, const float* right, int numSamples, float decaySeconds)
{
    bool silent = true;
    for (int i = 0; i < numSamples && silent; ++i)
        silent = left[i] == 0.0f && (right == nullptr || right[i] == 0.0f);

    if (! silent)
    {
        // Sound after sleep starts the room at its settings instead of sweeping from old ones.
        if (sleeping)
        {
            spread.setCurrentAndTargetValue (spread.getTargetValue());
            preDelayTime.setCurrentAndTargetValue (preDelayTime.getTargetValue());
        }
        silentCount = 0;
        sleeping = false;
        return false;
    }

    if (silentCount > (int) ((decaySeconds + kTailMarginSeconds) * rate))
    {
        if (! sleeping)
        {
            reset();
            sleeping = true;
        }
        return true;
    }
    silentCount += numSamples;
    return false;
}

void RoomReverb::syncBand (const ReverbFxSettings& settings)
{
    const float hp = settings.hp.load (std::memory_order_relaxed), lp = settings.lp.load (std::memory_order_relaxed);
    if (hp != band.hp.load (std::memory_order_relaxed) || lp != band.lp.load (std::memory_order_relaxed))
    {
        band.hp.store (hp, std::memory_order_relaxed);
        band.lp.store (lp, std::memory_order_relaxed);
        band.version.fetch_add (1, std::memory_order_relaxed);
    }
}

void RoomReverb::process (float* left, float* right, int numSamples, const ReverbFxSettings& settings)
{
    const float size = juce::jlimit (0.0f, 1.0f, settings.size.load (std::memory_order_relaxed));
    const float decaySeconds = kMinDecaySeconds * std::pow (kDecaySpan, size);
    spread.setTargetValue (kMinSpread + kSpreadSpan * size);
    const float preDelayMs = juce::jlimit (0.0f, (float) kMaxPreDelayMs, settings.preDelayMs.load (std::memory_order_relaxed));
    preDelayTime.setTargetValue (preDelayMs * (float) rate / 1000.0f);
    syncBand (settings);

    if (sleepsThrough (left, right, numSamples, decaySeconds))
        return;

    runNetwork (left, right, numSamples, blockConstants (size, decaySeconds));
    bandStage.process (left, right, numSamples, band, true);
}

void RoomReverb::runNetwork (float* left, float* right, int numSamples, const BlockConstants& k)
{
    // The modulation sines run as rotating phasors, exact at every block start; the line loops
    // below work on all eight lines at once.
    float modCos[kNumLines], modSin[kNumLines];
    for (int l = 0; l < kNumLines; ++l)
    {
        modCos[l] = (float) std::cos (phase[l]);
        modSin[l] = (float) std::sin (phase[l]);
    }
    float maxDelay[kNumLines];
    for (int l = 0; l < kNumLines; ++l)
        maxDelay[l] = (float) (lineSize[l] - 2);

    float* const lines = network.data();
    const float stride = (float) lineStride;
    for (int i = 0; i < numSamples; ++i)
    {
        const float p = spread.getNextValue();
        const float q = preDelayTime.getNextValue();

        preDelay[0][(size_t) preDelayWrite] = left[i];
        preDelay[1][(size_t) preDelayWrite] = right != nullptr ? right[i] : left[i];
        float readPos = (float) preDelayWrite - q;
        if (readPos < 0.0f)
            readPos += (float) preDelayLength;
        int r0 = (int) readPos;
        const float preFrac = readPos - (float) r0;
        if (r0 >= preDelayLength)
            r0 -= preDelayLength;
        const int r1 = r0 + 1 == preDelayLength ? 0 : r0 + 1;
        float yL = preDelay[0][(size_t) r0] + (preDelay[0][(size_t) r1] - preDelay[0][(size_t) r0]) * preFrac;
        float yR = preDelay[1][(size_t) r0] + (preDelay[1][(size_t) r1] - preDelay[1][(size_t) r0]) * preFrac;
        if (++preDelayWrite == preDelayLength)
            preDelayWrite = 0;

        for (auto& diffuser : diffusers[0])
            yL = diffuser.process (yL, k.diffusion);
        for (auto& diffuser : diffusers[1])
            yR = diffuser.process (yR, k.diffusion);
        const float injection[4] = { 0.5f * yL, 0.5f * yR, -0.5f * yL, -0.5f * yR };

        float position[kNumLines];
        for (int l = 0; l < kNumLines; ++l)
        {
            const float c = modCos[l], s = modSin[l];
            modCos[l] = c * rotationCos[l] - s * rotationSin[l];
            modSin[l] = s * rotationCos[l] + c * rotationSin[l];
            const float delay = std::max (1.0f, std::min (k.depth * (1.0f + modSin[l]) + baseLength[l] * p, maxDelay[l]));
            const float pos = (float) lineWrite - delay;
            position[l] = pos < 0.0f ? pos + stride : pos;
        }

        float value[kNumLines];
        for (int l = 0; l < kNumLines; ++l)
        {
            int j0 = (int) position[l];
            const float frac = position[l] - (float) j0;
            if (j0 >= lineStride)
                j0 -= lineStride;
            const int j1 = j0 + 1 == lineStride ? 0 : j0 + 1;
            const float* line = lines + l * lineStride;
            value[l] = line[j0] + (line[j1] - line[j0]) * frac;
        }

        float o[kNumLines];
        float sum = 0.0f;
        for (int l = 0; l < kNumLines; ++l)
        {
            dampState[l] += (value[l] - dampState[l]) * k.dampingFactor;
            o[l] = dampState[l];
            sum += o[l];
        }

        const float mean = 0.25f * sum;
        for (int l = 0; l < kNumLines; ++l)
        {
            const float v = k.lineGain[l] * (o[l] - mean) + injection[l & 3];
            lines[l * lineStride + lineWrite] = std::abs (v) < kMaxLineValue ? v : 0.0f;
        }
        if (++lineWrite == lineStride)
            lineWrite = 0;

        const float outL = o[0] - o[1] + o[2] - o[3] + o[4] - o[5] + o[6] - o[7];
        const float outR = o[0] + o[1] - o[2] - o[3] + o[4] + o[5] - o[6] - o[7];
        if (right != nullptr)
        {
            left[i] = outL * k.outputGain;
            right[i] = outR * k.outputGain;
        }
        else
        {
            left[i] = (outL + outR) / 2.0f * k.outputGain;
        }
    }

    for (int l = 0; l < kNumLines; ++l)
        phase[l] = std::fmod (phase[l] + (double) phaseIncrement[l] * numSamples, kTwoPi);
}
