#include "processor/PluginProcessor.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The host's audio callback, phase by phase, and the phases of block set-up: the first offline
// block's waits, the slot buffers held for the block, the play head, the timing of mute and solo,
// the transport's stop, buffer growth and the envelope copies.

namespace
{
constexpr int kSamplesSettleMs = 30000;    // longest wait for the loader in an offline start
constexpr double kRendersSettleMs = 60000; // longest wait for the slot renderer's passes
constexpr int kRenderPollMs = 20;
constexpr int kRenderPassesToWait = 2; // a full pass after everything known at the start

constexpr double kLargestPpq = 1.0e12;       // beyond any song; keeps sixteenth counts in range
constexpr double kSixteenthEpsilon = 1.0e-9; // a position this close to a sixteenth lies on it
constexpr int kStopLoopFade = 240;           // looping voices fade this many samples at a stop
constexpr double kStopRingOutSeconds = 0.15; // voices ringing past their slice end fade this long

constexpr float kOneChannelPan = 0.70710677f;
} // namespace

void KelvoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    if (! buffer.hasBeenCleared())
        buffer.clear();

    EngineBlock block;
    block.n = buffer.getNumSamples();
    block.outputChannels = buffer.getNumChannels();

    waitForOfflineStart();
    if (block.n <= 0 || block.outputChannels <= 0)
        return;

    block.selected = juce::jlimit (0, kNumTracks - 1, getInstrumentType());
    takeSlotBuffers (block);
    keepRecentBuffers (block);
    takeStopPreview();
    startPreviewVoice (block);
    takeAudition (block);

    readPlayHead (block);
    scheduleSilence (block);
    if (block.rolling)
        runSequencer (block);
    else if (! block.playing && sequencer.wasPlaying)
        stopTransport();

    takePadHit (block);
    takeSliceAudition (block);
    takeReleaseHeld();
    handleMidi (block, midi);

    growBlockBuffers (block.n);
    chain.sidechainBuffer.clear (0, block.n);
    copyEnvelopes();
    mailboxes.spectrumTap.fresh.store (false, relaxed);

    renderTracks (block, buffer);

    publishPlayheadTap (block);
    runMasterChain (block, buffer);
    addPreviewAndAudition (block, buffer);
    sanitiseOutput (buffer); // whatever an effect did, nothing unplayable reaches the host
    publishOutputPeak (buffer);
    chain.historyPos += block.n;
}

void KelvoProcessor::waitForOfflineStart()
{
    const bool offline = isNonRealtime();
    if (offline && ! lastBlockOffline)
    {
        slots.samplesSettled.wait (kSamplesSettleMs);

        // Counted with wrap-around in mind: the renderer's pass counter only ever grows.
        const auto passesLeft = [this, target = (unsigned) slots.renderGeneration.load() + kRenderPassesToWait]
        { return (int) (target - (unsigned) slots.renderGeneration.load()) > 0; };
        const double deadline = juce::Time::getMillisecondCounterHiRes() + kRendersSettleMs;
        while (passesLeft())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline || ! slotRenderer.isThreadRunning())
                break;
            slots.renderWake.signal();
            slots.rendersSettled.wait (kRenderPollMs);
        }
    }
    lastBlockOffline = offline;
}

void KelvoProcessor::takeSlotBuffers (EngineBlock& block)
{
    const juce::SpinLock::ScopedLockType lock (slots.slotLock);
    for (int t = 0; t < kNumTracks; ++t)
    {
        const bool renderIsCurrent = slots.slotRendered[t] != nullptr &&
                                     slots.slotRenderedFrom[t] == slots.slotSource[t].get();
        block.buffers[t] = renderIsCurrent ? slots.slotRendered[t] : slots.slotSource[t];
    }

    if (slots.pendingPreview != nullptr)
    {
        if (slots.pendingPreview != slots.currentPreview)
        {
            // The replaced preview may have no other holder left: postPreview frees it off this thread.
            slots.droppedPreview = std::move (slots.currentPreview);
            slots.currentPreview = slots.pendingPreview;
        }
        slots.pendingPreview = nullptr;
        block.previewTaken = true;
    }
}

void KelvoProcessor::keepRecentBuffers (const EngineBlock& block)
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto* b = block.buffer (t);
        if (b == nullptr)
            continue;

        auto& recent = voicePool.recentBuffers[t];
        if (recent[0].get() == b || recent[1].get() == b || recent[2].get() == b || recent[3].get() == b)
            continue;

        // Voices still reading the buffer that drops out of the list would lose their sound.
        if (const auto* oldest = recent[3].get())
            for (auto& voice : voicePool.voices[t])
                if (voice.active && voice.buffer == oldest)
                    voice.active = false;

        // The list's reference to the oldest goes; the loader or renderer still holds that buffer.
        recent[3] = std::move (recent[2]);
        recent[2] = std::move (recent[1]);
        recent[1] = std::move (recent[0]);
        recent[0] = block.buffers[t];
    }
}

void KelvoProcessor::startPreviewVoice (const EngineBlock& block)
{
    if (! block.previewTaken || slots.currentPreview == nullptr || slots.currentPreview->numSamples < 1)
        return;

    voicePool.previewVoice = VoiceState();
    voicePool.previewVoice.active = true;
    voicePool.previewVoice.gain = 1.0f;
    voicePool.previewVoice.regionEnd = slots.currentPreview->numSamples;
    voicePool.previewVoice.rate = slots.currentPreview->sampleRate / hostRate;
    const float pan = slots.currentPreview->numChannels == 1 ? kOneChannelPan : 1.0f;
    voicePool.previewVoice.panL = voicePool.previewVoice.panR = pan;
}

void KelvoProcessor::readPlayHead (EngineBlock& block)
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();
    // The LV2 wrapper reports a position only in the blocks that carry the host's position message.
    if (wrapperType == wrapperType_LV2)
        position = sequencer.lv2Position.forBlock (position, block.n, hostRate);

    const auto bpm = position.hasValue() ? position->getBpm() : juce::Optional<double>();
    const auto ppq = position.hasValue() ? position->getPpqPosition() : juce::Optional<double>();

    block.tempo = bpm.hasValue() && std::isfinite (*bpm) ? *bpm : 0.0;
    if (block.tempo > 0.0)
    {
        const double rounded = std::trunc (block.tempo * 100.0 + 0.5);
        readouts.bpmTimes100.store ((int) std::min (rounded, (double) std::numeric_limits<int>::max()), relaxed);
    }

    block.ppq = ppq.hasValue() && std::isfinite (*ppq) ? *ppq : 0.0;
    block.playing = position.hasValue() && position->getIsPlaying();
    // A position beyond any song keeps the grid's sixteenth counts inside their integer range.
    block.rolling = block.playing && ppq.hasValue() && std::abs (block.ppq) < kLargestPpq && block.tempo > 0.0;
    if (block.tempo > 0.0)
        block.samplesPerBeat = 60.0 / block.tempo * hostRate;
    block.toNextSixteenth = std::ceil (4.0 * block.ppq - kSixteenthEpsilon) / 4.0 - block.ppq;
}

void KelvoProcessor::scheduleSilence (const EngineBlock& block)
{
    bool anySolo = false;
    for (const auto& p : paramPtrs.tracks)
        anySolo = anySolo || p.solo->load (relaxed) > 0.5f;

    for (int t = 0; t < kNumTracks; ++t)
    {
        chain.silenceChangeAt[t] = -1;
        const auto& p = paramPtrs.tracks[t];
        chain.pendingSilenced[t] = anySolo ? ! (p.solo->load (relaxed) >= 0.5f) : p.mute->load (relaxed) > 0.5f;
        if (chain.pendingSilenced[t] == chain.silenced[t])
            continue;

        if (! block.rolling)
        {
            chain.silenceChangeAt[t] = 0;
            continue;
        }
        // Mute and solo switch on the next sixteenth so a track drops out in time.
        const double d = std::round (hostRate * 60.0 / block.tempo * block.toNextSixteenth);
        if (d < block.n)
            chain.silenceChangeAt[t] = (int) std::max (d, 0.0);
    }
}

void KelvoProcessor::stopTransport()
{
    const int ringOutFade = std::max (1, (int) (kStopRingOutSeconds * hostRate));
    for (auto& track : voicePool.voices)
    {
        for (auto& voice : track)
        {
            if (! voice.active)
                continue;
            if (voice.loopOn && voice.fade < 0)
            {
                voice.hold = -1;
                voice.fade = kStopLoopFade;
            }
            if (voice.fade < 0 && voice.ringOutEnd >= 0)
            {
                if (voice.ringOutEnd > voice.pos)
                {
                    voice.regionEnd = voice.ringOutEnd;
                }
                else
                {
                    voice.hold = -1;
                    voice.fadeLen = voice.fade = ringOutFade;
                }
                voice.ringOutEnd = -1;
            }
        }
    }

    sequencer.wasPlaying = false;
    sequencer.recordReady = false;
    sequencer.feedbackStep = -1;
    sequencer.lastPpqEnd = -1e18;

    for (int t = 0; t < kNumTracks; ++t)
    {
        readouts.playStep[t].store (-1, relaxed);
        readouts.playCycle[t].store (-1, relaxed);
        chain.loopers[t] = LooperState();
        readouts.loopStep[t].store (-1, relaxed);

        // The next block takes the cutoffs from the knobs again.
        auto& filter = chain.trackFilters[t];
        filter.lpLock = filter.hpLock = NAN;
        filter.countdown = 0;
        chain.trackEqStages[t].clearStepLocks();
        chain.levelGains[t].lock = NAN;
    }
}

void KelvoProcessor::growBlockBuffers (int numSamples)
{
    if (numSamples <= chain.trackBuffer.getNumSamples() && chain.trackBuffer.getNumChannels() == 2)
        return;

    // The host sent a longer block than announced: the callback may allocate only for this.
    for (auto* b :
         { &chain.trackBuffer, &chain.partnerTrackBuffer, &chain.insertDryBuffer, &chain.partnerInsertDryBuffer,
           &chain.delaySendBuffer, &chain.reverbSendBuffer, &chain.sidechainBuffer })
        b->setSize (2, numSamples);
    chain.sidechainDb.setSize (1, numSamples);
}

namespace
{
// Copies an envelope the editor may be writing: kept only when its version held still meanwhile.
void copyEnvelope (const EnvelopeSettings& settings, EnvelopeCurve& curve, int& copiedVersion, float restingLevel)
{
    if (settings.version.load (std::memory_order_acquire) == copiedVersion)
        return;
    int version = 0;
    if (curve.readFrom (settings, restingLevel, version))
        copiedVersion = version; // else tried again next block
}
} // namespace

void KelvoProcessor::copyEnvelopes()
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        copyEnvelope (effects.ampEnv[t], voicePool.ampCurves[t], voicePool.ampCurveVersions[t],
                      EnvelopeCurve::kAmpResting);
        copyEnvelope (effects.pitchEnv[t], voicePool.pitchCurves[t], voicePool.pitchCurveVersions[t],
                      EnvelopeCurve::kPitchResting);
    }
}

void KelvoProcessor::silenceTrackVoices (int track)
{
    for (auto& voice : voicePool.voices[track])
        voice.active = false;
}
