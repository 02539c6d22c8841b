#include "processor/DriveTone.h"
#include "processor/ChannelsTogether.h"
#include <juce_core/juce_core.h>
#include <algorithm>
#include <cmath>

namespace
{
constexpr float kNeutralTone = 0.001f;
constexpr double kBrightBaseHz = 20.0, kBrightSpan = 30.0; // tone 1: high-pass at 600 Hz
constexpr double kDarkBaseHz = 20000.0, kDarkSpan = 0.075; // tone -1: low-pass at 1,500 Hz
constexpr double kMinCutoffHz = 10.0;
constexpr double kMaxCutoffFraction = 0.45;    // of the sample rate
constexpr double kButterworthDivisor = 1.4142; // 2Q for a Q of 1/sqrt(2)

// One of the tone filters over a block, each output shaped from the sample and its filtered value.
template <typename Filter, typename Shape>
void runChannels (Filter& filter, float* left, float* right, int numSamples, Shape&& shape)
{
    // The two channels' recursions take their samples in turn, with the states in locals, so one
    // channel's filter works while the other waits on its last result. Both take the left channel's
    // coefficients, which the right one shares.
    drum::BiquadSection<double> sections[2] = { filter.channel[0], filter.channel[0] };
    sections[1].z1 = filter.channel[1].z1;
    sections[1].z2 = filter.channel[1].z2;
    float* const channels[2] = { left, right };
    const auto step = [&] (int c, int i)
    {
        float& sample = channels[c][i];
        sample = shape (sample, (float) sections[c].process (sample));
    };
    stepChannelsTogether (right != nullptr ? 2 : 1, numSamples, step);
    for (int c = 0; c < 2; ++c)
        filter.channel[c].z1 = sections[c].z1, filter.channel[c].z2 = sections[c].z2;
}
} // namespace

void DriveTone::ToneFilter::clear()
{
    for (auto& section : channel)
        section.z1 = section.z2 = 0.0;
}

bool DriveTone::isNeutral (float tone) { return std::abs (tone) <= kNeutralTone; }

void DriveTone::prepare (double sampleRate)
{
    rate = sampleRate;
    lastTone = -9.0f;
    reset();
}

void DriveTone::reset()
{
    preHighPass.clear();
    preLowPass.clear();
    postHighPass.clear();
    postLowPass.clear();
}

void DriveTone::setFilter (ToneFilter& pre, ToneFilter& post, double cutoffHz, bool highPass)
{
    const double w = juce::MathConstants<double>::twoPi *
                     (cutoffHz < kMinCutoffHz ? kMinCutoffHz : std::min (cutoffHz, kMaxCutoffFraction * rate));
    const double sine = std::sin (w / rate), cosine = std::cos (w / rate);
    const double p = sine / kButterworthDivisor;
    const double n = 1.0 + p;
    const double edge = highPass ? 1.0 + cosine : 1.0 - cosine;
    for (ToneFilter* filter : { &pre, &post })
        for (auto& f : filter->channel)
        {
            f.b0 = f.b2 = 0.5 * edge / n;
            f.b1 = (highPass ? -edge : edge) / n;
            f.a1 = -2.0 * cosine / n;
            f.a2 = (1.0 - p) / n;
        }
}

void DriveTone::setTone (float tone)
{
    if (tone == lastTone)
        return;

    // Switching between bright and dark starts the newly chosen pair from silence.
    const bool wasNeutral = isNeutral (lastTone);
    if (tone > kNeutralTone)
    {
        if (lastTone < 0.0f || wasNeutral)
        {
            preHighPass.clear();
            postHighPass.clear();
        }
        setFilter (preHighPass, postHighPass, kBrightBaseHz * std::pow (kBrightSpan, (double) tone), true);
    }
    else if (tone < -kNeutralTone)
    {
        if (lastTone > 0.0f || wasNeutral)
        {
            preLowPass.clear();
            postLowPass.clear();
        }
        setFilter (preLowPass, postLowPass, kDarkBaseHz * std::pow (kDarkSpan, (double) -tone), false);
    }
    lastTone = tone;
}

void DriveTone::processPre (float* left, float* right, int numSamples)
{
    if (isNeutral (lastTone))
        return;
    ToneFilter& filter = lastTone > 0.0f ? preHighPass : preLowPass;
    runChannels (filter, left, right, numSamples, [] (float, float filtered) { return filtered; });
}

void DriveTone::processPost (float* left, float* right, int numSamples, float wet)
{
    if (wet == 0.0f || isNeutral (lastTone))
    {
        postHighPass.clear();
        postLowPass.clear();
        return;
    }
    ToneFilter& filter = lastTone > 0.0f ? postHighPass : postLowPass;
    runChannels (filter, left, right, numSamples, [wet] (float x, float filtered) { return x + (filtered - x) * wet; });
}
