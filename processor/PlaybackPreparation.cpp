/*
 * Brings the audio engine to a known starting point for a sample rate and block size. Buffers and
 * histories come first, then the loopers and voices are emptied, and the track and master stages
 * are set up from the rate and the current parameter values. Smoothed values start at their
 * parameters, so playback does not open with a ramp. Releasing resources only idles the voices and
 * leaves the buffers allocated.
 */
#include "processor/PluginProcessor.h"
#include "processor/TrackOutput.h"
#include "samples/SampleBank.h"
#include <cmath>

namespace
{
constexpr double kHistorySeconds = 4.0; // looper and tape-stop history per track
constexpr double kDuckAttackSeconds = 0.0005;
constexpr double kDuckReleaseSeconds = 0.05;
constexpr double kMasterVolumeRampSeconds = 0.02;
constexpr double kShuffleRampSeconds = 0.08;
constexpr float kDriveCurveExponent = 1.74f;

// Resizes a block buffer only when its shape changes, so a repeated prepare keeps its memory.
void sizeBlockBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    // Neither path clears the samples, so a buffer can hold old or undefined data afterwards.
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
        buffer.setSize (channels, samples);
}
} // namespace

// The rate test is a negated range, so NaN is turned away along with zero, negative and too high
// rates, before any member has changed.
void KelvoProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Every length and coefficient below comes from the rate. A rate no audio interface runs at (or
    // none) is not followed: the processor stays as it was last prepared, or as it was built.
    if (! (sampleRate > 0.0 && sampleRate <= SampleBank::kHighestRate))
        return;

    hostRate = sampleRate;
    chain.instructionSet = simd::activeInstructionSet();
    const auto instructionSet = chain.instructionSet;
    // A host that announces a block of 0 still gets buffers of one sample.
    const int block = std::max (1, maximumExpectedSamplesPerBlock);

    sizeBlockBuffer (chain.previewBuffer, 2, block);
    sizeBlockBuffer (chain.trackBuffer, 2, block);
    sizeBlockBuffer (chain.partnerTrackBuffer, 2, block);

    const auto historyLength = (juce::int64) (kHistorySeconds * sampleRate);
    for (auto& history : chain.historyBuffers)
    {
        // Four seconds at 44100 Hz is 176400 frames. Resizing does not zero them, hence the clear
        // that follows.
        history.setSize (2, (int) historyLength);
        history.clear();
    }
    chain.historyPos = 0;
    sequencer.lv2Position.reset();
    // A looper's positions point into the histories just cleared: every track starts idle again.
    for (int t = 0; t < kNumTracks; ++t)
    {
        chain.loopers[t] = LooperState();
        readouts.loopStep[t].store (-1);
    }

    sizeBlockBuffer (chain.insertDryBuffer, 2, block);
    sizeBlockBuffer (chain.partnerInsertDryBuffer, 2, block);
    sizeBlockBuffer (chain.delaySendBuffer, 2, block);
    sizeBlockBuffer (chain.reverbSendBuffer, 2, block);
    sizeBlockBuffer (chain.sidechainBuffer, 2, block);
    sizeBlockBuffer (chain.sidechainDb, 1, block);

    // One-pole coefficients, attack first and release second. At 44100 Hz the attack constant
    // spans 22.05 samples and gives about 0.044, the release spans 2205 and gives about 0.00045.
    // Applied once per sample, each covers about 63% of the distance to its target within its time
    // constant.
    chain.sidechainCoeffs[0] = 1.0 - std::exp (-1.0 / (kDuckAttackSeconds * sampleRate));
    chain.sidechainCoeffs[1] = 1.0 - std::exp (-1.0 / (kDuckReleaseSeconds * sampleRate));
    chain.sidechainEnv = 0.0;

    resetTrackVoices();

    // The 16 in the exponent makes this the decay over 16 samples, equal to the one-sample factor
    // raised to the 16th power.
    const auto glide = (float) std::exp (-16.0 / (TrackFilter::kGlideSeconds * sampleRate));
    // The tempo is kept in hundredths, so 12050 becomes 120.5; dividing by a double keeps the
    // fraction.
    const double bpm = readouts.bpmTimes100.load() / 100.0;
    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto& p = paramPtrs.tracks[t];
        chain.trackFilters[t].prepare (sampleRate, p.lpCutoff->load(), p.hpCutoff->load(), glide);
        chain.levelGains[t] = { trackout::levelGain (p.level->load()), NAN };
        chain.sendRides[t] = SendRide();
        chain.restingSends[t] = RestingSends();
        chain.panNow[t] = p.trkPan->load();
        chain.drives[t].configure (kDriveCurveExponent, AsymmetricDrive::trackTuning());
        chain.drives[t].prepare (sampleRate, p.drive->load());
        chain.driveResting[t] = false;
        chain.delays[t].prepare (sampleRate, p.delay->load(), bpm, instructionSet);
        chain.reverbs[t].prepare (sampleRate, instructionSet);
        chain.driveTones[t].prepare (sampleRate);
        chain.trackEqStages[t].prepare (sampleRate, 0.0f, instructionSet);
    }

    chain.masterEqStage.prepare (sampleRate, 1.0f, instructionSet);
    mailboxes.spectrumTap.sampleRate.exchange ((float) sampleRate);
    chain.masterComp.prepare (sampleRate);
    readouts.compReduction.store (0.0f); // the meter starts from the emptied compressor, not the last run

    // The ramp length is a whole number of steps: 0.02 s at 44100 Hz gives 882.
    chain.masterVolumeSmoothed.reset ((int) std::floor (kMasterVolumeRampSeconds * sampleRate));
    const float volumeDb = paramPtrs.masterVolume->load();
    // At -100 dB or below the gain is exactly 0, where the formula would still leave 0.00001 at
    // -100. A setting of -6 dB gives about 0.501.
    const float volume = volumeDb > -100.0f ? std::pow (10.0f, volumeDb / 20.0f) : 0.0f;
    chain.masterVolumeSmoothed.setCurrentAndTargetValue (volume);

    chain.masterGains = std::make_unique<float[]> ((size_t) block);
    std::fill (chain.masterGains.get(), chain.masterGains.get() + block, 0.0f);
    // The array carries no length of its own, so its capacity must be updated with every new
    // allocation.
    chain.masterGainsCapacity = block;

    chain.masterDriveStage.prepare (sampleRate, paramPtrs.masterDrive->load());

    if (getLatencySamples() != 0)
        setLatencySamples (0);

    sequencer.shuffleSmoothed.reset ((int) std::floor (kShuffleRampSeconds * sampleRate));
    sequencer.shuffleSmoothed.setCurrentAndTargetValue (paramPtrs.shuffle->load());
}

void KelvoProcessor::releaseResources() { resetTrackVoices(); }

// Overwrites every voice with a default one, which cuts sounding voices at once, without a fade.
void KelvoProcessor::resetTrackVoices()
{
    for (auto& track : voicePool.voices)
        for (auto& voice : track)
            voice = VoiceState();
}
