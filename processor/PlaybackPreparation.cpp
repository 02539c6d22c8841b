#include "processor/PluginProcessor.h"
#include "processor/TrackOutput.h"
#include "samples/SampleBank.h"
#include <cmath>

namespace
{
constexpr double kHistorySeconds = 4.0;           // looper and tape-stop history per track
constexpr double kDuckAttackSeconds = 0.0005;
constexpr double kDuckReleaseSeconds = 0.05;
constexpr double kFilterGlideSeconds = 0.004;     // track filter glide, applied every 16 samples
constexpr double kMasterVolumeRampSeconds = 0.02;
constexpr double kShuffleRampSeconds = 0.08;
constexpr float kDriveCurveExponent = 1.74f;

// Resizes a block buffer only when its shape changes, so a repeated prepare keeps its memory.
void sizeBlockBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
        buffer.setSize (channels, samples);
}
} // namespace

void KelvoProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Every length and coefficient below comes from the rate. A rate no audio interface runs at (or
    // none) is not followed: the processor stays as it was last prepared, or as it was built.
    if (! (sampleRate > 0.0 && sampleRate <= SampleBank::kHighestRate))
        return;

    hostRate = sampleRate;
    const int block = std::max (1, maximumExpectedSamplesPerBlock);

    sizeBlockBuffer (previewBuffer, 2, block);
    sizeBlockBuffer (trackBuffer, 2, block);
    sizeBlockBuffer (partnerTrackBuffer, 2, block);

    const auto historyLength = (juce::int64) (kHistorySeconds * sampleRate);
    for (auto& history : historyBuffers)
    {
        history.setSize (2, (int) historyLength);
        history.clear();
    }
    historyPos = 0;
    lv2Position.reset();
    // A looper's positions point into the histories just cleared: every track starts idle again.
    for (int t = 0; t < kNumTracks; ++t)
    {
        loopers[t] = LooperState();
        loopStep[t].store (-1);
    }

    sizeBlockBuffer (insertDryBuffer, 2, block);
    sizeBlockBuffer (partnerInsertDryBuffer, 2, block);
    sizeBlockBuffer (delaySendBuffer, 2, block);
    sizeBlockBuffer (reverbSendBuffer, 2, block);
    sizeBlockBuffer (sidechainBuffer, 2, block);
    sizeBlockBuffer (sidechainDb, 1, block);

    sidechainCoeffs[0] = 1.0 - std::exp (-1.0 / (kDuckAttackSeconds * sampleRate));
    sidechainCoeffs[1] = 1.0 - std::exp (-1.0 / (kDuckReleaseSeconds * sampleRate));
    sidechainEnv = 0.0;

    resetTrackVoices();

    const auto glide = (float) std::exp (-16.0 / (kFilterGlideSeconds * sampleRate));
    const double bpm = bpmTimes100.load() / 100.0;
    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto& p = trackParams[t];
        trackFilters[t].prepare (sampleRate, p.lpCutoff->load(), p.hpCutoff->load(), glide);
        levelGains[t] = { trackout::levelGain (p.level->load()), NAN };
        sendRides[t] = SendRide();
        panNow[t] = p.trkPan->load();
        drives[t].configure (kDriveCurveExponent, AsymmetricDrive::trackTuning());
        drives[t].prepare (sampleRate, p.drive->load());
        delays[t].prepare (sampleRate, p.delay->load(), bpm);
        reverbs[t].prepare (sampleRate);
        driveTones[t].prepare (sampleRate);
        trackEqStages[t].prepare (sampleRate, 0.0f);
    }

    masterEqStage.prepare (sampleRate, 1.0f);
    spectrumTap.sampleRate.exchange ((float) sampleRate);
    masterComp.prepare (sampleRate);

    masterVolumeSmoothed.reset ((int) std::floor (kMasterVolumeRampSeconds * sampleRate));
    const float volumeDb = parameters.getRawParameterValue ("masterVolume")->load();
    masterVolumeSmoothed.setCurrentAndTargetValue (volumeDb > -100.0f ? std::pow (10.0f, volumeDb / 20.0f) : 0.0f);

    masterGains = std::make_unique<float[]> ((size_t) block);
    std::fill (masterGains.get(), masterGains.get() + block, 0.0f);
    masterGainsCapacity = block;

    masterDriveStage.prepare (sampleRate, masterDriveParam->load());

    if (getLatencySamples() != 0)
        setLatencySamples (0);

    shuffleSmoothed.reset ((int) std::floor (kShuffleRampSeconds * sampleRate));
    shuffleSmoothed.setCurrentAndTargetValue (parameters.getRawParameterValue ("shuffle")->load());
}

void KelvoProcessor::releaseResources() { resetTrackVoices(); }

void KelvoProcessor::resetTrackVoices()
{
    for (auto& track : voices)
        for (auto& voice : track)
            voice = VoiceState();
}
