#include "processor/PluginProcessor.h"
#include <cmath>

// The editor's requests to the audio thread. Each mailbox holds one value that the callback takes
// once per block by an atomic exchange with its empty value, so a request plays at the next block
// and a second one within the same block replaces the first.

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

constexpr int kPadNote = 128;               // voices held by the trigger pad
constexpr int kSliceAuditionNote = 129;
constexpr double kPadHoldsLongerThan = 3.0; // seconds: longer sounds hold while the pad is pressed
constexpr double kRawAuditionHoldSeconds = 3.7;
constexpr double kRawAuditionFadeSeconds = 0.3;
constexpr int kSliceAuditionLimit = 2048;   // (track << 8) | slice for eight tracks
constexpr float kOneChannelPan = 0.70710677f;
constexpr float kFullVelocity = 127.0f;
constexpr double kSwingBeats = 0.125;

int floorMod (juce::int64 a, int b)
{
    const auto r = a % b;
    return (int) (r < 0 ? r + b : r);
}
} // namespace

void KelvoProcessor::takeStopPreview()
{
    if (stopPreview.exchange (false))
        previewVoice.active = false;
}

void KelvoProcessor::takeAudition (const EngineBlock& block)
{
    const int t = auditionSlot.exchange (-1);
    if (t < 0 || t >= kNumTracks || block.buffer (t) == nullptr)
        return;

    const auto& sound = *block.buffer (t);
    silenceTrackVoices (t);

    if (auditionViaTrack.load (relaxed))
    {
        // Through the track's own voices, settings and locks.
        if (sound.numSamples >= 1)
            triggerVoice (t, 0, 1.0f, &sound, -1, Trigger());
        return;
    }

    // Raw: the sound as it is, 3.7 s at full level and then a 0.3 s fade.
    auditionVoice = VoiceState();
    auditionVoice.active = sound.numSamples >= 1;
    auditionVoice.gain = 1.0f;
    auditionVoice.regionEnd = sound.numSamples;
    auditionVoice.rate = sound.sampleRate / hostRate;
    auditionVoice.panL = auditionVoice.panR = sound.numChannels == 1 ? kOneChannelPan : 1.0f;
    auditionVoice.hold = std::max (1, (int) (kRawAuditionHoldSeconds * hostRate));
    auditionVoice.fadeLen = std::max (1, (int) (kRawAuditionFadeSeconds * hostRate));
    auditionTrack = t;
}

void KelvoProcessor::takePadHit (const EngineBlock& block)
{
    const int t = padHitTrack.exchange (-1);
    if (t < 0 || t >= kNumTracks || ! block.hasSound (t))
        return;

    const auto& sound = *block.buffer (t);
    Trigger trigger;
    trigger.note = kPadNote;
    trigger.forceGate = sound.sampleRate > 0.0 && sound.numSamples / sound.sampleRate > kPadHoldsLongerThan;
    if (! sound.hasFM && trackParams[t].sliceMode->load (relaxed) > 0.5f)
    {
        // A sliced sample: the pad plays it whole and holds it while pressed.
        trigger.wholeSample = true;
        trigger.forceGate = true;
    }
    triggerVoice (t, 0, 1.0f, &sound, -1, trigger);

    if (recordArmed.load (relaxed) && recordReady)
        recordPadHit (t);
}

void KelvoProcessor::recordPadHit (int t)
{
    const int length = juce::jlimit (1, kNumSteps, patternLengths[t].load (relaxed));
    const double q = recordPpq;
    const auto swingDelay = [this, length] (juce::int64 c)
    {
        if ((c & 1) == 0)
            return 0.0;
        const float lock = plShuffle[floorMod (c, length)].load (relaxed);
        return (std::isnan (lock) ? recordShuffle : (double) lock) * kSwingBeats;
    };
    const auto distance = [&] (juce::int64 c) { return (double) c / 4.0 + swingDelay (c) - q; };

    // The sixteenth nearest to the hit, its swing included.
    const auto base = (juce::int64) std::floor (4.0 * q);
    auto best = base;
    for (auto c = base - 1; c <= base + 1; ++c)
        if (std::abs (distance (c)) < std::abs (distance (best)))
            best = c;

    const int s = floorMod (best, length);
    for (auto& velocity : velocities[t][s])
        velocity.store (kFullVelocity, relaxed);
    ratchets[t][s].store (1, relaxed);
    gateLengths[t][s].store (1, relaxed);
    if (trackParams[t].sliceMode->load (relaxed) > 0.5f && std::isnan (plSlice[t][s].load (relaxed)))
        plSlice[t][s].store (0.0f, relaxed);

    // A step recorded ahead of the grid has just been heard: the sequencer must not play it again.
    if (distance (best) > 0.0)
        firedUpTo[t] = std::max (firedUpTo[t], 4 * best + 3);
    activeMask[t].fetch_or (1u << s, relaxed);
}

void KelvoProcessor::takeSliceAudition (const EngineBlock& block)
{
    const int request = sliceAudition.exchange (-1);
    if (request < 0 || request >= kSliceAuditionLimit)
        return;

    const int t = request >> 8;
    if (! block.hasSound (t) || block.buffer (t)->hasFM || trackParams[t].sliceMode->load (relaxed) <= 0.5f)
        return;

    Trigger trigger;
    trigger.slice = request & 255;
    trigger.note = kSliceAuditionNote;
    triggerVoice (t, 0, 1.0f, block.buffer (t), -1, trigger);
}

void KelvoProcessor::takeReleaseHeld()
{
    if (! releaseHeld.exchange (false))
        return;
    for (auto& track : voices)
        for (auto& voice : track)
            if (voice.active && voice.note == kPadNote && voice.hold > 0)
                voice.hold = 1;  // the release fade starts with the next sample
}
