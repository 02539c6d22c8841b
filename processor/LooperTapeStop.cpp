#include "processor/PluginProcessor.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The tape stop: at the boundary where it engages the track's sound is cut, the boundary's step is
// started once more and that voice runs out as a slowing tape tail; the sequencer then stays silent
// on the track until the tape stop is switched off at a later boundary.

namespace
{
constexpr int kCutFade = 240;        // samples over which a cut voice fades
constexpr int kRingOutCutFade = 32;  // a slice ringing past its end is cut faster
constexpr double kTailStretch = 3.5; // the tail lasts this many times the sound's remaining time
constexpr double kShortestTailSeconds = 0.05;
constexpr double kLongestTailSeconds = 0.8;
constexpr double kSlowestRate = 0.000001;
constexpr float kTapeCurve = 2.5f; // steeper than the idle curve: the tape drags to a halt
} // namespace

void KelvoProcessor::endTrackVoicesAt (int track, int offset)
{
    for (auto& voice : voicePool.voices[track])
    {
        if (! voice.active || voice.fade >= 0)
            continue;
        const int d = std::max (0, offset - voice.startOffset);
        if (! (voice.hold >= 0 && voice.hold <= d))
            voice.hold = d;
        voice.fadeLen = voice.ringOutEnd >= 0 ? kRingOutCutFade : kCutFade;
    }
}

void KelvoProcessor::engageTapeStop (int t, EngineBlock& block)
{
    auto& looper = chain.loopers[t];
    const double fromStart = (block.boundary - block.ppq) * block.samplesPerBeat;
    const int offset = (int) juce::jlimit (0.0, (double) (block.n - 1), std::trunc (fromStart + 0.5));

    endTrackVoicesAt (t, offset);
    // A running replay stops where the tape takes over.
    looper.replayUntil = std::min<int64_t> (looper.replayUntil, chain.historyPos + std::llround (fromStart));

    const int length = juce::jlimit (1, kNumSteps, pattern.patternLengths[t].load (relaxed));
    const int s = (int) LooperState::floorMod (block.boundaryIndex, length);
    const int64_t pass = (block.boundaryIndex - s) / length;
    looper.tapeStep = s;

    if (! silencedAt (t, offset))
    {
        const float velocity = pattern.velocities[t][s][0].load (relaxed) / EngineSizes::kFullVelocity;
        Trigger trigger;
        const auto cycle = PatternModel::cyclePass (pattern.cycleFlags[t][s].load (relaxed), pass);
        trigger.ignoreLocks = cycle == StepPass::locksOff;
        // The restart is the tape's own: no sequencer hit is counted and the record of fired steps stays.
        triggerVoice (t, offset, velocity * velocity, block.buffer (t), s, trigger);
    }

    for (auto& voice : voicePool.voices[t])
    {
        if (! voice.active || voice.startOffset != offset || voice.fade >= 0 || voice.hold == 0 || voice.isFM ||
            voice.tapeLen != 0)
            continue;
        if (voice.ringOutEnd >= 0)
        {
            voice.regionEnd = voice.ringOutEnd;
            voice.ringOutEnd = -1;
        }
        const double remaining = voice.reverse ? voice.pos - voice.regionStart : voice.regionEnd - voice.pos;
        const double tail = kTailStretch * remaining / std::max (std::abs (voice.rate), kSlowestRate);
        voice.tapeLen = (int) std::min (std::max (tail, kShortestTailSeconds * hostRate),
                                        kLongestTailSeconds * hostRate);
        voice.tapeCurve = kTapeCurve;
        voice.tapeCount = 0;
        voice.hold = -1;
        voice.decaySpan = 0.0;
    }
}
