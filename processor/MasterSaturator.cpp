#include "processor/MasterSaturator.h"
#include "processor/FastTanh.h"
#include <juce_core/juce_core.h>
#include <algorithm>
#include <cmath>

namespace
{
constexpr float kBias = 0.12f;                // the offset that makes the curve asymmetric
constexpr float kBiasLogCosh = 0.0071827769f; // ln cosh 0.12
constexpr float kPlus6Db = 1.9952624f;
constexpr float kMinus3Db = 0.70794576f;
constexpr double kDriveSeconds = 0.012;
constexpr double kDcCornerHz = 10.0;
constexpr float kRestDrive = 0.00001f;
constexpr float kDriveRangeDb = 20.0f;       // -6 dB of input gain at drive 0, +14 dB at drive 1
constexpr float kCompensationStartDb = 6.0f; // output is pulled back by half the input gain above this
constexpr float kFullWetDrive = 0.05f;
constexpr float kTinyStep = 0.0001f; // below: the curve's slope at the midpoint stands in
const float kLn2 = std::log (2.0f);
const float kTanhBias = std::tanh (kBias); // the curve's output at rest, taken off before the DC blocker

// ln cosh u without overflow for large |u|.
float logCosh (float u)
{
    const float a = std::abs (u);
    return a + std::log1p (std::exp (-2.0f * a)) - kLn2;
}
} // namespace

MasterSaturator::Channel MasterSaturator::atRest() { return { kBias, kBiasLogCosh, 0.0f, 0.0f }; }

void MasterSaturator::prepare (double sampleRate)
{
    rate = sampleRate;
    smoothing = (float) (1.0 - std::exp (-1.0 / (kDriveSeconds * sampleRate)));
    dcPole = (float) std::exp (-juce::MathConstants<double>::twoPi * kDcCornerHz / sampleRate);
    reset();
}

void MasterSaturator::reset() { channels[0] = channels[1] = atRest(); }

void MasterSaturator::setDrive (float drive) { smoothedDrive = std::clamp (drive, 0.0f, 1.0f); }

void MasterSaturator::updateGains (float drive)
{
    gainsFor = drive;
    const float driveDb = kDriveRangeDb * drive;
    preGain = std::pow (10.0f, driveDb / 20.0f) / kPlus6Db;
    postGain = kPlus6Db * kMinus3Db * std::pow (10.0f, -0.5f * std::max (0.0f, driveDb - kCompensationStartDb) / 20.0f);
    wet = std::min (1.0f, drive / kFullWetDrive);
}

float MasterSaturator::shape (Channel& state, float x) const
{
    const float u = preGain * x + kBias;
    const float fu = logCosh (u);
    const float y = std::abs (u - state.previous) > kTinyStep ? (fu - state.previousF) / (u - state.previous)
                                                              : fastTanh ((state.previous + u) / 2.0f);
    state.previous = u;
    state.previousF = fu;

    const float centred = y - kTanhBias;
    const float z = centred - state.dcIn + dcPole * state.dcOut;
    state.dcIn = centred;
    state.dcOut = z;
    return x + (z * postGain - x) * wet;
}

void MasterSaturator::process (float* left, float* right, int numSamples, float drive)
{
    const float d = std::clamp (drive, 0.0f, 1.0f);
    if (d == 0.0f && smoothedDrive < kRestDrive)
    {
        smoothedDrive = 0.0f;
        reset();
        return;
    }

    float* const data[2] = { left, right };
    for (int i = 0; i < numSamples; ++i)
    {
        smoothedDrive += (d - smoothedDrive) * smoothing;
        if (smoothedDrive != gainsFor)
            updateGains (smoothedDrive);
        for (int c = 0; c < 2; ++c)
            if (data[c] != nullptr)
                data[c][i] = shape (channels[c], data[c][i]);
    }

    // A non-finite sample would stay in the curve's memory and the DC blocker for good: such a
    // channel starts again from rest, so only the block that carried it is affected.
    for (auto& state : channels)
        if (! std::isfinite (state.previousF) || ! std::isfinite (state.dcOut))
            state = atRest();
}
