#include "processor/PluginProcessor.h"
#include "processor/SampleSanitiser.h"
#include "processor/TrackOutput.h"
#include <cmath>
#include <cstring>
#include "platform/RelaxedOrder.h"

// One track's pattern played offline over a span of frames, for the loop export: the pattern becomes
// a sorted list of hits and step marks, the hits start voices of the render's own, and the track's
// chain runs on fresh effects of the engine's own kinds, in the order the audio thread runs it, so
// the running engine is never touched.

namespace
{
constexpr int kBlock = 512;
constexpr double kLevelGlideSeconds = 0.001;
constexpr int kEnvelopeReadTries = 8; // an envelope being edited is read again, then taken as it is

// One hit of the pattern in the span.
struct StepEvent
{
    int offset; // frame in the span
    int step;
    float velocity; // 1 to 127
    int hit;        // ratchet hit 0 to 2
    bool locksOff;
    int nextPlays; // 1 when the following step sounds on its cycle
};

using StepPass = KelvoProcessor::StepPass;
constexpr int kNumSteps = KelvoProcessor::kNumSteps;
constexpr int kMaxRatchets = KelvoProcessor::kMaxRatchets;

bool passes (StepPass pass) { return pass != StepPass::skipped; }

juce::int64 ceilDiv (juce::int64 a, juce::int64 b) { return a <= 0 ? -((-a) / b) : (a + b - 1) / b; }

// The copy of an envelope the render's voices follow, read while no edit runs when possible.
EnvelopeCurve envelopeOf (const EnvelopeSettings& settings, float restingLevel)
{
    EnvelopeCurve curve;
    int version = 0;
    for (int i = 0; i < kEnvelopeReadTries; ++i)
        if (curve.readFrom (settings, restingLevel, version))
            return curve;
    curve.readFrom (settings, restingLevel, version);
    return curve;
}

// The pattern of one track as hits and marks over the span, and its chain on fresh effects.
struct OfflineTrack
{
    KelvoProcessor& kelvo;
    const int track;
    const SampleBuffer& sound;
    const double bpm, rate, samplesPerStep;
    const int length; // the pattern length, 1 to 32
    // The vector width of this render's effects and voices, chosen once as it is set up.
    const simd::InstructionSet instructionSet = simd::activeInstructionSet();

    std::vector<StepEvent> events;
    std::vector<StepMark> marks;

    VoiceState voices[KelvoProcessor::kVoicesPerTrack];
    EnvelopeCurve ampCurve, pitchCurve;
    int nextStamp = 0;

    TrackFilter filter;
    std::vector<TrackFilter::GainChange> filterChanges;
    EqStage eq;
    DriveTone tone;
    AsymmetricDrive drive;
    bool driveResting = false;
    DottedDelay delay;
    std::unique_ptr<RoomReverb> reverb = std::make_unique<RoomReverb>();
    SendRide ride;
    LevelGain level;
    float panNow = 0.0f;
    juce::AudioBuffer<float> dry { 2, kBlock }, delaySend { 2, kBlock }, reverbSend { 2, kBlock },
        scratch { 2, kBlock };

    OfflineTrack (KelvoProcessor& k, int t, const SampleBuffer& s, double tempo, double sampleRate)
            : kelvo (k), track (t), sound (s), bpm (tempo), rate (sampleRate),
              samplesPerStep (60.0 / tempo * 0.25 * sampleRate),
              length (juce::jlimit (1, kNumSteps, k.pattern.patternLengths[t].load (relaxed)))
    {
    }

    bool isOn (juce::uint32 mask, int step) const { return ((mask >> step) & 1u) != 0; }

    // Hits and marks of every pattern cycle that touches the span; cycle 0 begins at start.
    void collectSteps (int numSamples, int start)
    {
        const auto cycleFrames = (juce::int64) std::max (1.0, std::floor (length * samplesPerStep));
        const juce::int64 first = -ceilDiv (start, cycleFrames),
                          end = ceilDiv ((juce::int64) numSamples - start, cycleFrames);
        const juce::uint32 mask = kelvo.pattern.activeMask[track].load (relaxed);
        const bool sliced = ! sound.hasFM && kelvo.paramPtrs.tracks[track].sliceMode->load (relaxed) > 0.5f;
        const float shuffle = kelvo.paramPtrs.shuffle->load (relaxed);

        const auto cycles = (size_t) std::max ((juce::int64) 0, end - first);
        marks.reserve (cycles * (size_t) length);
        events.reserve (cycles * (size_t) length * kMaxRatchets);
        for (auto m = first; m < end; ++m)
        {
            const juce::int64 cycleStart = m * cycleFrames + start;
            for (int i = 0; i < length; ++i)
            {
                const auto pass = PatternModel::cyclePass (kelvo.pattern.cycleFlags[track][i].load (relaxed), m);
                const bool locksOff = pass == StepPass::locksOff, skipped = pass == StepPass::skipped;
                const bool on = isOn (mask, i);

                double swing = 0.0;
                if ((i & 1) != 0)
                {
                    const float lock = locksOff ? NAN : kelvo.pattern.plShuffle[i].load (relaxed);
                    swing = (std::isnan (lock) ? shuffle : lock) * 0.5;
                }
                const float timeLock = kelvo.pattern.plTime[track][i].load (relaxed); // on locks-off passes too
                double offset = std::isnan (timeLock) ? 0.0 : timeLock / 1000.0 * rate;
                if (sliced && on)
                    offset += kelvo.grooveSteps (track, i, sound, bpm) * samplesPerStep;

                const double inCycle = std::trunc ((i + swing) * samplesPerStep + offset);
                if (! (std::abs (inCycle) <= (double) numSamples))
                    continue; // far outside the span (or no number at all)
                const auto position = (juce::int64) inCycle + cycleStart;
                if (position < 0 || position >= numSamples)
                    continue;
                marks.push_back ({ (int) position, i, locksOff, skipped });
                if (! on || skipped)
                    continue;

                const bool last = i == length - 1;
                const int next = last ? 0 : i + 1;
                const auto nextPass = PatternModel::cyclePass (kelvo.pattern.cycleFlags[track][next].load (relaxed),
                                                               last ? m + 1 : m);
                const int nextPlays = isOn (mask, next) && passes (nextPass) ? 1 : 0;
                const int hits = juce::jlimit (1, kMaxRatchets, kelvo.pattern.ratchets[track][i].load (relaxed));
                for (int j = 0; j < hits; ++j)
                {
                    const auto at = (juce::int64) std::trunc (j * samplesPerStep / hits) + position;
                    if (at < numSamples)
                        events.push_back ({ (int) at, i, kelvo.pattern.velocities[track][i][j].load (relaxed), j,
                                            locksOff, nextPlays });
                }
            }
        }
        std::stable_sort (events.begin(), events.end(),
                          [] (const StepEvent& a, const StepEvent& b) { return a.offset < b.offset; });
        std::stable_sort (marks.begin(), marks.end(),
                          [] (const StepMark& a, const StepMark& b) { return a.offset < b.offset; });
    }

    void prepare()
    {
        const auto& p = kelvo.paramPtrs.tracks[track];
        filter.prepare (rate, p.lpCutoff->load (relaxed), p.hpCutoff->load (relaxed),
                        (float) std::exp (-TrackFilter::kUpdateInterval / (TrackFilter::kGlideSeconds * rate)));
        filterChanges.reserve (kBlock / TrackFilter::kUpdateInterval + 8);
        eq.prepare (rate, p.eq->load (relaxed) > 0.5f ? 1.0f : 0.0f, instructionSet);
        tone.prepare (rate);
        drive.prepare (rate, p.drive->load (relaxed));
        delay.prepare (rate, p.delay->load (relaxed), bpm, instructionSet);
        reverb->prepare (rate, instructionSet);
        level.gain = trackout::levelGain (p.level->load (relaxed));
        panNow = p.trkPan->load (relaxed);
        ampCurve = envelopeOf (kelvo.effects.ampEnv[track], EnvelopeCurve::kAmpResting);
        pitchCurve = envelopeOf (kelvo.effects.pitchEnv[track], EnvelopeCurve::kPitchResting);
    }

    // Starts a voice for a hit at offset o of the block, as the sequencer would.
    void startHit (const StepEvent& e, int o)
    {
        const auto& p = kelvo.paramPtrs.tracks[track];
        const bool mono = p.mono->load (relaxed) > 0.5f;
        const bool looping = p.loopOn->load (relaxed) > 0.5f && (sound.hasFM || p.sliceMode->load (relaxed) <= 0.5f);
        auto& voice = KelvoProcessor::claimVoice (voices, o, mono, looping);

        const int hits = juce::jlimit (1, kMaxRatchets, kelvo.pattern.ratchets[track][e.step].load (relaxed));
        Trigger trigger;
        trigger.gate = (int) (samplesPerStep / hits);
        trigger.ignoreLocks = e.locksOff;
        trigger.nextStepPlays = e.nextPlays;

        // A gate over several steps ties the last hit to the next active step, never past the pattern's end.
        const int gateSteps = kelvo.pattern.gateLengths[track][e.step].load (relaxed);
        if (gateSteps >= 2 && e.hit == hits - 1)
        {
            const juce::uint32 mask = kelvo.pattern.activeMask[track].load (relaxed);
            int span = std::min ({ gateSteps, length - e.step, kNumSteps });
            for (int j = e.step + 1; j < e.step + span; ++j)
            {
                if (isOn (mask, j))
                {
                    span = j - e.step;
                    break;
                }
            }
            if (span >= 2)
            {
                trigger.gate = (int) (((span - 1) + 1.0 / hits) * samplesPerStep);
                trigger.forceGate = true;
            }
        }

        const float gain = e.velocity / EngineSizes::kFullVelocity;
        kelvo.setupVoice (voice, track, e.step, sound, rate, gain * gain, trigger, o, nextStamp++, instructionSet,
                          &ampCurve, &pitchCurve);
    }

    // The low-pass and high-pass filters over the block: each mark sets its step's cutoff locks, the
    // cutoffs move every 16 frames and at once at a mark.
    void runFilters (float* left, float* right, int n, const StepMark* blockMarks, int markCount)
    {
        const float lowPassKnob = kelvo.paramPtrs.tracks[track].lpCutoff->load (relaxed);
        const float highPassKnob = kelvo.paramPtrs.tracks[track].hpCutoff->load (relaxed);
        filterChanges.clear();
        filterChanges.push_back ({ 0, filter.gains() });
        int next = 0;
        for (int i = 0; i < n;)
        {
            bool due = filter.countdown <= 0;
            for (; next < markCount && blockMarks[next].offset <= i; ++next)
            {
                const auto& mark = blockMarks[next];
                filter.lpLock = mark.locksOff ? NAN : kelvo.pattern.plLP[track][mark.step].load (relaxed);
                filter.hpLock = mark.locksOff ? NAN : kelvo.pattern.plHP[track][mark.step].load (relaxed);
                due = true;
            }
            if (due)
            {
                filter.updateCoefficients (lowPassKnob, highPassKnob);
                filter.countdown = TrackFilter::kUpdateInterval;
                const auto gains = filter.gains();
                if (std::memcmp (&gains, &filterChanges.back().gains, sizeof gains) != 0)
                    filterChanges.push_back ({ i, gains });
            }
            int end = std::min (n, i + filter.countdown);
            if (next < markCount)
                end = std::min (end, blockMarks[next].offset);
            filter.countdown -= end - i;
            i = end;
        }
        filter.process (left, right, n, filterChanges.data(), (int) filterChanges.size());
    }

    // The track's chain over one block of the span, added into out.
    void renderBlock (int blockStart, int n, const std::vector<StepMark>& marksInBlock, float* outL, float* outR,
                      const float* sidechainDb)
    {
        const StepMark* blockMarks = marksInBlock.data();
        const int markCount = (int) marksInBlock.size();
        const auto& p = kelvo.paramPtrs.tracks[track];
        float* left = dry.getWritePointer (0);
        float* right = dry.getWritePointer (1);
        dry.clear (0, n);
        for (auto& voice : voices)
            if (voice.active)
                KelvoProcessor::renderVoice (voice, sound, left, right, n);
        sanitiseSamples (left, n);
        sanitiseSamples (right, n);

        runFilters (left, right, n, blockMarks, markCount);
        if (! filter.isFinite())
        {
            // A filter that blew up starts again from its knobs; the block is left out.
            filter.prepare (rate, p.lpCutoff->load (relaxed), p.hpCutoff->load (relaxed), filter.glide);
            return;
        }

        juce::AudioBuffer<float> block (dry.getArrayOfWritePointers(), 2, n);
        kelvo.runInserts (track, block, scratch, blockMarks, markCount, { eq, tone, drive, driveResting }, false);

        float* delayLeft = delaySend.getWritePointer (0);
        float* delayRight = delaySend.getWritePointer (1);
        float* reverbLeft = reverbSend.getWritePointer (0);
        float* reverbRight = reverbSend.getWritePointer (1);
        const auto resting = kelvo.restSendEffects (ride, delay, *reverb, blockMarks, markCount, track, n, bpm);
        kelvo.runSends (ride, left, right, delayLeft, delayRight, reverbLeft, reverbRight, n, blockMarks, markCount,
                        track, resting);

        trackout::pan (panNow, juce::jlimit (-1.0f, 1.0f, p.trkPan->load (relaxed)), rate, left, right, n);

        kelvo.returnSends (resting, delay, *reverb, delaySend, reverbSend, left, right, n, bpm, track);

        const auto levelGlide = (float) (1.0 - std::exp (-1.0 / (kLevelGlideSeconds * rate)));
        trackout::level (level, p.level->load (relaxed), levelGlide, blockMarks, markCount, kelvo.pattern.plLvl[track],
                         left, right, n);
        trackout::width (kelvo.effects.driveFx[track].width.load (relaxed), left, right, n);
        if (track != 0 && sidechainDb != nullptr)
            trackout::duck (kelvo.effects.driveFx[track].sidechain.load (relaxed), sidechainDb + blockStart, left,
                            right, n);

        juce::FloatVectorOperations::add (outL + blockStart, left, n);
        juce::FloatVectorOperations::add (outR + blockStart, right, n);
    }
};
} // namespace

bool KelvoProcessor::renderTrackInto (int track, double bpm, double sampleRate, int numSamples, int start, float* outL,
                                      float* outR, const float* duckDb, const std::function<bool()>& shouldStop)
{
    if (track < 0 || track >= kNumTracks || ! (sampleRate > 0.0) || numSamples <= 0)
        return false;
    const auto sound = slots.getPlayableBuffer (track);
    if (sound == nullptr || sound->numSamples <= 0 || pattern.activeMask[track].load (relaxed) == 0)
        return false;

    // On the heap: 32 voices and a set of effects are more than a thread's stack should carry.
    auto owned = std::make_unique<OfflineTrack> (*this, track, *sound, LoopPlan::renderTempo (bpm), sampleRate);
    auto& player = *owned;
    player.collectSteps (numSamples, start);
    player.prepare();

    size_t nextEvent = 0, nextMark = 0;
    std::vector<StepMark> blockMarks;
    blockMarks.reserve (EngineBlock::kMaxMarks);
    for (int blockStart = 0; blockStart < numSamples; blockStart += kBlock)
    {
        // A stop asked for between blocks ends the render here; the caller sees the request too.
        if (shouldStop != nullptr && shouldStop())
            return true;
        const int n = std::min (kBlock, numSamples - blockStart), blockEnd = blockStart + n;

        for (; nextEvent < player.events.size() && player.events[nextEvent].offset < blockEnd; ++nextEvent)
            player.startHit (player.events[nextEvent], player.events[nextEvent].offset - blockStart);

        blockMarks.clear();
        for (; nextMark < player.marks.size() && player.marks[nextMark].offset < blockEnd; ++nextMark)
        {
            auto mark = player.marks[nextMark];
            mark.offset -= blockStart;
            blockMarks.push_back (mark);
        }
        player.renderBlock (blockStart, n, blockMarks, outL, outR, duckDb);
    }
    return true;
}
