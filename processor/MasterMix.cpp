#include "processor/PluginProcessor.h"
#include "processor/SampleSanitiser.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The master bus after the eight tracks (EQ, compressor, drive with its feedback buffer, volume),
// the preview and audition voices added after it, and what the editor reads: the play-head tap, the
// spectrum tap, the compressor's gain reduction and the output peak.

namespace
{
constexpr int kMasterSource = 8; // the spectrum tap's source number of the master bus
constexpr float kSilentVolumeDb = -100.0f;
constexpr double kPeakFallSeconds = 0.3;

bool newer (int stamp, int than) { return (int) ((unsigned) stamp - (unsigned) than) > 0; }
} // namespace

void KelvoProcessor::publishPlayheadTap (const EngineBlock& block)
{
    const VoiceState* newest = nullptr;
    for (const auto& voice : voicePool.voices[block.selected])
        if (voice.active && (newest == nullptr || newer (voice.stamp, newest->stamp)))
            newest = &voice;

    const SampleBuffer* sound = newest == nullptr           ? nullptr
                                : newest->buffer != nullptr ? newest->buffer
                                                            : block.buffer (block.selected);
    float rate = 0.0f, position = -1.0f;
    if (sound != nullptr && sound->numSamples > 0)
    {
        rate = (float) (newest->rate * hostRate / sound->numSamples);
        position = (float) (newest->pos / sound->numSamples);
    }

    // Position last: the sample editor takes a valid position as the sign that the rest is current.
    readouts.playheadTap.rate.store (rate, relaxed);
    readouts.playheadTap.blockSeconds.store ((float) (block.n / std::max (hostRate, 1.0)), relaxed);
    readouts.playheadTap.stamp.store (juce::Time::getMillisecondCounterHiRes(), relaxed);
    readouts.playheadTap.position.store (position, relaxed);
}

void KelvoProcessor::runMasterChain (const EngineBlock& block, juce::AudioBuffer<float>& out)
{
    const int n = block.n;
    float* left = out.getWritePointer (0);
    float* right = block.outputChannels > 1 ? out.getWritePointer (1) : nullptr;

    // A scoped track that wrote nothing (no sound, or silent this block) shows as silence.
    const int source = mailboxes.spectrumTap.source.load (relaxed);
    if (! mailboxes.spectrumTap.fresh.load (relaxed) && source >= 0 && source < kNumTracks)
        mailboxes.spectrumTap.appendSilence (n);

    chain.masterEqStage.process (left, right, n, effects.masterEq, true);
    if (source == kMasterSource)
        mailboxes.spectrumTap.append (left, right, n);

    const float compAmount = paramPtrs.compOn->load (relaxed) > 0.5f ? paramPtrs.comp->load (relaxed) : 0.0f;
    chain.masterComp.process (left, right, n, compAmount);
    readouts.compReduction.store (chain.masterComp.getDisplayReduction(), relaxed);

    // The feedback amount can be locked per step; the drive runs in chunks short enough that its
    // shortest feedback delay always reads audio of an earlier chunk.
    const int lockStep = sequencer.feedbackStep;
    const float lockedFeedback = lockStep >= 0 ? pattern.plFdbk[lockStep].load (relaxed) : NAN;
    const float feedback = std::isnan (lockedFeedback) ? paramPtrs.masterFdbk->load (relaxed) : lockedFeedback;
    const float drive = paramPtrs.masterDrive->load (relaxed), bfr = paramPtrs.masterBfr->load (relaxed);
    for (int done = 0; done < n; done += MasterDrive::kMaxChunk)
    {
        const int count = std::min (MasterDrive::kMaxChunk, n - done);
        float* chunkRight = right != nullptr ? right + done : nullptr;
        chain.masterDriveStage.processChunk (left + done, chunkRight, count, drive, feedback, bfr);
    }

    const float volumeDb = paramPtrs.masterVolume->load (relaxed);
    chain.masterVolumeSmoothed.setTargetValue (volumeDb > kSilentVolumeDb ? std::pow (10.0f, volumeDb / 20.0f) : 0.0f);
    if (n > chain.masterGainsCapacity)
    {
        // A block longer than announced: the one allocation the master bus makes.
        chain.masterGains.reset();
        chain.masterGains = std::make_unique<float[]> ((size_t) n);
        chain.masterGainsCapacity = n;
    }
    for (int i = 0; i < n; ++i)
        chain.masterGains[(size_t) i] = chain.masterVolumeSmoothed.getNextValue();
    for (int c = 0; c < block.outputChannels; ++c)
        juce::FloatVectorOperations::multiply (out.getWritePointer (c), chain.masterGains.get(), n);
}

void KelvoProcessor::addPreviewAndAudition (const EngineBlock& block, juce::AudioBuffer<float>& out)
{
    const int n = block.n;
    const bool previewPlays = voicePool.previewVoice.active && slots.currentPreview != nullptr;
    const int auditionTrack = voicePool.auditionTrack;
    const SampleBuffer* auditioned = auditionTrack >= 0 && auditionTrack < kNumTracks ? block.buffer (auditionTrack)
                                                                                      : nullptr;
    if (voicePool.auditionVoice.active && auditioned == nullptr)
        voicePool.auditionVoice.active = false;
    const bool auditionPlays = voicePool.auditionVoice.active;
    if (! previewPlays && ! auditionPlays)
        return;

    if (chain.previewBuffer.getNumSamples() < n || chain.previewBuffer.getNumChannels() < 2)
        chain.previewBuffer.setSize (2, n); // a block longer than announced
    chain.previewBuffer.clear (0, n);
    float* previewLeft = chain.previewBuffer.getWritePointer (0);
    float* previewRight = chain.previewBuffer.getWritePointer (1);
    if (previewPlays)
        renderVoice (voicePool.previewVoice, *slots.currentPreview, previewLeft, previewRight, n);
    if (auditionPlays)
        renderVoice (voicePool.auditionVoice, *auditioned, previewLeft, previewRight, n);

    // After the master chain: no EQ, compression or drive, but the master volume.
    for (int c = 0; c < block.outputChannels && c < 2; ++c)
        juce::FloatVectorOperations::addWithMultiply (out.getWritePointer (c), chain.previewBuffer.getReadPointer (c),
                                                      chain.masterGains.get(), n);
}

void KelvoProcessor::sanitiseOutput (juce::AudioBuffer<float>& out)
{
    for (int c = 0; c < out.getNumChannels(); ++c)
        sanitiseSamples (out.getWritePointer (c), out.getNumSamples());
}

void KelvoProcessor::publishOutputPeak (const juce::AudioBuffer<float>& out)
{
    const float blockPeak = out.hasBeenCleared() ? 0.0f : out.getMagnitude (0, out.getNumSamples());
    const double rate = getSampleRate();
    const auto fall = (float) std::exp (-out.getNumSamples() / (kPeakFallSeconds * rate));
    readouts.outputPeak.store (std::max (readouts.outputPeak.load (relaxed) * fall, blockPeak), relaxed);
}
