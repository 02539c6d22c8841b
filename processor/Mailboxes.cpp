#include "processor/PluginProcessor.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The editor's requests to the audio thread. Each mailbox holds one value that the callback takes
// once per block by an atomic exchange with its empty value, so a request plays at the next block
// and a second one within the same block replaces the first.

namespace
{
constexpr int kPadNote = 128; // voices held by the trigger pad
constexpr int kSliceAuditionNote = 129;
constexpr double kPadHoldsLongerThan = 3.0; // seconds: longer sounds hold while the pad is pressed
constexpr double kRawAuditionHoldSeconds = 3.7;
constexpr double kRawAuditionFadeSeconds = 0.3;
constexpr int kSliceAuditionLimit = 2048; // (track << 8) | slice for eight tracks
constexpr float kOneChannelPan = 0.70710677f;
constexpr double kSwingBeats = 0.125;

int floorMod (juce::int64 a, int b)
{
    const auto r = a % b;
    return (int) (r < 0 ? r + b : r);
}
} // namespace

void KelvoProcessor::takeStopPreview()
{
    if (mailboxes.stopPreview.exchange (false))
        voicePool.previewVoice.active = false;
}

void KelvoProcessor::takeAudition (const EngineBlock& block)
{
    const int t = mailboxes.auditionSlot.exchange (-1);
    if (t < 0 || t >= kNumTracks || block.buffer (t) == nullptr)
        return;

    const auto& sound = *block.buffer (t);
    silenceTrackVoices (t);

    if (mailboxes.auditionViaTrack.load (relaxed))
    {
        // Through the track's own voices, settings and locks.
        if (sound.numSamples >= 1)
            triggerVoice (t, 0, 1.0f, &sound, -1, Trigger());
        return;
    }

    // Raw: the sound as it is, 3.7 s at full level and then a 0.3 s fade.
    voicePool.auditionVoice = VoiceState();
    voicePool.auditionVoice.active = sound.numSamples >= 1;
    voicePool.auditionVoice.gain = 1.0f;
    voicePool.auditionVoice.regionEnd = sound.numSamples;
    voicePool.auditionVoice.rate = sound.sampleRate / hostRate;
    voicePool.auditionVoice.panL = voicePool.auditionVoice.panR = sound.numChannels == 1 ? kOneChannelPan : 1.0f;
    voicePool.auditionVoice.hold = std::max (1, (int) (kRawAuditionHoldSeconds * hostRate));
    voicePool.auditionVoice.fadeLen = std::max (1, (int) (kRawAuditionFadeSeconds * hostRate));
    voicePool.auditionTrack = t;
}

void KelvoProcessor::takePadHit (const EngineBlock& block)
{
    const int t = mailboxes.padHitTrack.exchange (-1);
    if (t < 0 || t >= kNumTracks || ! block.hasSound (t))
        return;

    const auto& sound = *block.buffer (t);
    Trigger trigger;
    trigger.note = kPadNote;
    trigger.forceGate = sound.sampleRate > 0.0 && sound.numSamples / sound.sampleRate > kPadHoldsLongerThan;
    if (! sound.hasFM && paramPtrs.tracks[t].sliceMode->load (relaxed) > 0.5f)
    {
        // A sliced sample: the pad plays it whole and holds it while pressed.
        trigger.wholeSample = true;
        trigger.forceGate = true;
    }
    triggerVoice (t, 0, 1.0f, &sound, -1, trigger);

    if (mailboxes.recordArmed.load (relaxed) && sequencer.recordReady)
        recordPadHit (t);
}

void KelvoProcessor::recordPadHit (int t)
{
    const int length = juce::jlimit (1, kNumSteps, pattern.patternLengths[t].load (relaxed));
    const double q = sequencer.recordPpq;
    const auto swingDelay = [this, length] (juce::int64 c)
    {
        if ((c & 1) == 0)
            return 0.0;
        const float lock = pattern.plShuffle[floorMod (c, length)].load (relaxed);
        return (std::isnan (lock) ? sequencer.recordShuffle : (double) lock) * kSwingBeats;
    };
    const auto distance = [&] (juce::int64 c) { return (double) c / 4.0 + swingDelay (c) - q; };

    // The sixteenth nearest to the hit, its swing included.
    const auto base = (juce::int64) std::floor (4.0 * q);
    auto best = base;
    for (auto c = base - 1; c <= base + 1; ++c)
        if (std::abs (distance (c)) < std::abs (distance (best)))
            best = c;

    const int s = floorMod (best, length);
    for (auto& velocity : pattern.velocities[t][s])
        velocity.store (EngineSizes::kFullVelocity, relaxed);
    pattern.ratchets[t][s].store (1, relaxed);
    pattern.gateLengths[t][s].store (1, relaxed);
    if (paramPtrs.tracks[t].sliceMode->load (relaxed) > 0.5f && std::isnan (pattern.plSlice[t][s].load (relaxed)))
        pattern.plSlice[t][s].store (0.0f, relaxed);

    // A step recorded ahead of the grid has just been heard: the sequencer must not play it again.
    if (distance (best) > 0.0)
        sequencer.firedUpTo[t] = std::max (sequencer.firedUpTo[t], 4 * best + 3);
    pattern.activeMask[t].fetch_or (1u << s, relaxed);
}

void KelvoProcessor::takeSliceAudition (const EngineBlock& block)
{
    const int request = mailboxes.sliceAudition.exchange (-1);
    if (request < 0 || request >= kSliceAuditionLimit)
        return;

    const int t = request >> 8;
    if (! block.hasSound (t) || block.buffer (t)->hasFM || paramPtrs.tracks[t].sliceMode->load (relaxed) <= 0.5f)
        return;

    Trigger trigger;
    trigger.slice = request & 255;
    trigger.note = kSliceAuditionNote;
    triggerVoice (t, 0, 1.0f, block.buffer (t), -1, trigger);
}

void KelvoProcessor::takeReleaseHeld()
{
    if (! mailboxes.releaseHeld.exchange (false))
        return;
    for (auto& track : voicePool.voices)
        for (auto& voice : track)
            if (voice.active && voice.note == kPadNote && voice.hold > 0)
                voice.hold = 1; // the release fade starts with the next sample
}
