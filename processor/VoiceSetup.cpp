/*
 * Turns one trigger into a VoiceState ready to render; no audio is made here. triggerVoice has
 * claimVoice fade out replaced voices and pick a slot, then setupVoice fills it. A slice number
 * out of range is refused before the slot is reset, so the slot keeps its old state, though voices
 * choked by then still fade. Order matters inside setupVoice: region first, then the reset,
 * position and decay span, because the ring-out test reads that span and setLoop may clear it.
 * Parameters and locks are relaxed atomics read one at a time, not as one snapshot.
 */
#include "processor/PluginProcessor.h"
#include "platform/simd/InstructionSet.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// Starting a voice: triggerVoice chooses one of the track's 32 voices and fades out the ones the new
// sound replaces; setupVoice fills the voice from the trigger, the track's parameters, the step's
// locks and the sound in the slot, either as a live FM voice or as sample playback.

namespace
{
constexpr int kChokeFade = 240;       // samples over which a replaced voice fades
constexpr int kRingOutChokeFade = 32; // a slice ringing past its end is cut faster
constexpr int kSliceEndRoom = 32;     // room after a forward slice for its edge fade
// As a hold this is so large that it does not run out by counting; choke still shortens it, since
// any cut is smaller.
constexpr int kHeldUntilNoteOff = std::numeric_limits<int>::max();

// Attack: 1.5 ms just above 0, 2 s at 1. Decay: 2 s time constant at 0.999 down to 10 ms at 0.
constexpr double kAttackShortest = 0.0015;
// The knob is the exponent: 0.5 gives 1.5 ms * sqrt (1333.3333), about 55 ms, and 1 gives 2 s.
constexpr double kAttackRange = 1333.3333;
constexpr double kDecayLongest = 2.0;
constexpr double kDecayRange = 0.005;
constexpr double kDecayCurve = 0.55;
constexpr double kDecayOff = 0.001;      // a decay this close to 1 means none
constexpr double kDecayToSilence = 6.91; // time constants until the level is down by 60 dB

// Slice stretch: plain playback first, then grains of 40 ms crossfaded in over 8 ms.
constexpr double kGrainSeconds = 0.04;
constexpr double kDirectSeconds = 0.015;
constexpr double kBlendSeconds = 0.008;
// Kept below 0.5, so the smoothing cutoff stays under half the sample rate.
constexpr double kSmoothingShare = 0.45;

constexpr int kShortestLoop = 16; // narrower loops stay off
constexpr int kLoopPasses = 8;
constexpr int kPingPongPasses = 16;

bool isOn (const std::atomic<float>* parameter) { return parameter->load (relaxed) > 0.5f; }

// Rounds half away from zero and limits to [low, high]; NaN gives low.
int roundedWithin (double value, int low, int high)
{
    // Written as a negation because every comparison with NaN is false. The limits are tested
    // before the cast, so a value too large for int is never converted.
    if (! (value >= low))
        return low;
    return value >= high ? high : (int) std::round (value);
}

int floorWithin (double value, int low, int high)
{
    if (! (value >= low))
        return low;
    return value >= high ? high : (int) std::floor (value);
}

double attackSeconds (float amount)
{
    return amount > 0.0f ? kAttackShortest * std::pow (kAttackRange, (double) amount) : 0.0;
}

// Does not silence the voice but moves the start of its fade to offset. A voice that starts at
// sample 100 and is choked at 300 gets a hold of 200; one that starts after offset gets 0.
void choke (VoiceState& voice, int offset)
{
    const int cut = std::max (offset - voice.startOffset, 0);
    // A negative hold means no end is set, so it has to be replaced; a hold that ends sooner is
    // kept.
    if (voice.hold < 0 || voice.hold > cut)
        voice.hold = cut;
    voice.fadeLen = voice.ringOutEnd >= 0 ? kRingOutChokeFade : kChokeFade;
}

// Equal-power for a one-channel sound, balance for a stereo one.
void setPan (VoiceState& voice, float pan, bool balance)
{
    if (balance)
    {
        // Only the side panned away from is turned down; the centre leaves both at 1.
        voice.panL = pan > 0.0f ? 1.0f - pan : 1.0f;
        voice.panR = pan < 0.0f ? 1.0f + pan : 1.0f;
    }
    else
    {
        // Pan -1 to 1 becomes an angle from 0 to a quarter turn. The centre gives 0.707 on each
        // side, and the squares sum to 1 at any pan.
        const double angle = (pan + 1.0) * juce::MathConstants<double>::pi / 4.0;
        voice.panL = (float) std::cos (angle);
        voice.panR = (float) std::sin (angle);
    }
}

// Where a voice plays in its buffer, before the set-up adjusts it to the direction of play.
struct Region
{
    int start = 0, end = 0; // playable samples, end exclusive
    // Slice bounds before rounding, and fade lengths in samples; all stay 0 for a trim.
    double sliceStart = 0.0, sliceEnd = 0.0, fadeIn = 0.0, fadeOut = 0.0;
    double startPos = 0.0;
};

// Rounds outwards, so a sample touched by either trim point is included: 0.2505 to 0.5001 of 1000
// samples gives 250 to 501. Needs a total of at least 1.
Region trimRegion (float trimStart, float trimEnd, int total)
{
    Region r;
    r.start = floorWithin ((double) trimStart * total, 0, total - 1);
    const double e = std::ceil ((double) trimEnd * total);
    // An end at or before the start, or a NaN one, still leaves one playable sample.
    r.end = r.start < e ? (int) std::min ((double) total, e) : r.start + 1;
    r.startPos = r.start;
    return r;
}

Region sliceRegion (const SliceSettings& slices, int slice, int count, bool wholeSample, int total)
{
    float s0 = slices.start[slice].load (relaxed);
    // A slice ends where the next one starts; the last runs to the end of the buffer.
    float s1 = slice + 1 < count ? slices.start[slice + 1].load (relaxed) : 1.0f;
    if (wholeSample)
    {
        s0 = 0.0f;
        s1 = 1.0f;
    }
    Region r;
    r.start = roundedWithin (std::round (s0 * (float) total), 0, total - 1);
    const int e = roundedWithin (std::round (s1 * (float) total), std::numeric_limits<int>::min() / 2, total);
    r.end = r.start < e ? std::min (total, e) : r.start + 1;
    r.sliceStart = (double) s0 * total;
    r.sliceEnd = (double) s1 * total;
    // Keeps the fraction that start loses: a slice at 333.3 plays from there although its region
    // starts at 333.
    r.startPos = juce::jlimit (0.0, (double) (total - 1), r.sliceStart);
    if (! wholeSample)
    {
        const float fi = juce::jlimit (0.0f, 1.0f, slices.fadeIn[slice].load (relaxed));
        // The fade-out gets at most what the fade-in leaves, so the two cannot overlap: 0.7 and
        // 0.5 become 0.7 and 0.3.
        const float fo = juce::jlimit (0.0f, 1.0f - fi, slices.fadeOut[slice].load (relaxed));
        r.fadeIn = (r.sliceEnd - r.sliceStart) * fi;
        r.fadeOut = (r.sliceEnd - r.sliceStart) * fo;
    }
    return r;
}

// The decay knob shortens an FM sound's own decays, never lengthens them.
double fmDecayScale (const drum::FMPatch& patch, float decay)
{
    if (1.0 - decay <= kDecayOff)
        return 1.0;
    const double target = kDecayLongest * std::pow (kDecayRange, std::pow (1.0 - decay, kDecayCurve));
    // The floor keeps the division below away from zero.
    double longest = std::max (0.001, patch.decay);
    if (patch.algo == 1 && patch.c2Lvl > 0.0)
        longest = std::max (longest, patch.opDecay[2]);
    // Compares the time the knob's decay takes to fall 60 dB with the patch's longest decay. A
    // knob at 0.5 has a time constant near 54 ms, so about 0.37 s: a 1 s patch is scaled by 0.37,
    // a 0.2 s one is left at 1.
    return std::min (1.0, target * kDecayToSilence / longest);
}

// The sample loop, set against the sound's source length so that renders keep their loop.
void setLoop (VoiceState& voice, const ParamPointers::Track& p, const SampleBuffer& buffer, bool gated)
{
    // Needs the voice's region and direction to be set already.
    const int total = buffer.numSamples;
    const int sourceLength = buffer.sourceNumSamples > 0 ? buffer.sourceNumSamples : total;
    const double ls = p.loopStart->load (relaxed), le = p.loopEnd->load (relaxed);
    // Loop points count along the direction of play, so reverse mirrors them: 0.5 to 0.75 of 1000
    // samples is 500 to 750 forwards and 250 to 500 reversed.
    const double a = voice.reverse ? total - sourceLength * le : sourceLength * ls;
    const double b = voice.reverse ? total - sourceLength * ls : sourceLength * le;
    // Half the int range leaves room for the small additions below without overflow.
    constexpr int kFar = std::numeric_limits<int>::max() / 2;
    int loopStart = roundedWithin (a, -kFar, kFar);
    // Keeps the start inside the region with two samples after it. A region too short for that
    // ends up with a span of 2, which leaves the loop off.
    loopStart = loopStart < voice.regionStart ? voice.regionStart : std::min (loopStart, voice.regionEnd - 2);
    voice.loopStart = loopStart;
    voice.loopEnd = std::max (loopStart + 2, std::min (voice.regionEnd, roundedWithin (b, -kFar, kFar)));
    const int span = voice.loopEnd - voice.loopStart;
    voice.loopOn = span >= kShortestLoop;
    voice.pingPong = isOn (p.loopPing);
    // A gated voice loops until its hold ends; without a gate the wraps are counted, or the sound
    // would not stop.
    voice.loopPasses = gated ? -1 : voice.pingPong ? kPingPongPasses : kLoopPasses;
    // Half the crossfade, limited by the audio before the loop start and after the loop end and by
    // half the span. A span of 1000 at 0.5 asks for 250, but a loop starting at sample 100 allows
    // 100, stored as 200.
    const int crossfade = std::min ({ total - voice.loopEnd, voice.loopStart,
                                      (int) (span * (double) p.loopXfade->load (relaxed) * 0.5), span / 2 });
    voice.loopXfade = voice.pingPong ? 0 : 2 * std::max (crossfade, 0);
    if (span >= kShortestLoop)
        voice.decaySpan = 0.0; // the loop carries the sound instead of the end fade
}

// Subtracts unsigned so the order survives the counter wrapping: the lowest int counts as one
// newer than the highest. Holds while two stamps are less than half the int range apart.
bool newer (int stamp, int than) { return (int) ((unsigned) stamp - (unsigned) than) > 0; }
} // namespace

void KelvoProcessor::triggerVoice (int track, int offset, float gain, const SampleBuffer* buffer, int step,
                                   const Trigger& trigger)
{
    if (buffer == nullptr || buffer->numSamples == 0)
        return;

    const auto& p = paramPtrs.tracks[track];
    const bool sliced = ! buffer->hasFM && isOn (p.sliceMode);
    // A new sound that loops chokes only voices that loop; in mono every sounding voice is choked.
    auto& voice = claimVoice (voicePool.voices[track], offset, isOn (p.mono), isOn (p.loopOn) && ! sliced);

    const int stamp = voicePool.voiceCounter;
    voicePool.voiceCounter = (int) ((unsigned) voicePool.voiceCounter + 1u);
    if (setupVoice (voice, track, step, *buffer, hostRate, gain, trigger, offset, stamp, chain.instructionSet) &&
        step >= 0)
        readouts.lastVoicedStep[track].store (step, relaxed);
}

VoiceState& KelvoProcessor::claimVoice (VoiceState* trackVoices, int offset, bool mono, bool loopChokes)
{
    for (int i = 0; i < kVoicesPerTrack; ++i)
    {
        auto& voice = trackVoices[i];
        // Voices already fading are left alone, so a fast run of triggers does not alter a fade
        // under way.
        if (voice.active && voice.fade < 0 && (mono || (loopChokes && voice.loopOn)))
            choke (voice, offset);
    }

    // A choked voice is still active, so the new sound normally takes another slot and the old one
    // can finish its fade.
    int chosen = -1;
    for (int i = 0; i < kVoicesPerTrack && chosen < 0; ++i)
        if (! trackVoices[i].active)
            chosen = i;
    if (chosen < 0)
    {
        // With no slot free the chosen voice is overwritten without a fade; in mono it is simply
        // the first.
        chosen = 0;
        if (! mono)
            for (int i = 1; i < kVoicesPerTrack; ++i)
                if (newer (trackVoices[chosen].stamp, trackVoices[i].stamp))
                    chosen = i; // the oldest sounding voice
    }
    return trackVoices[chosen];
}

bool KelvoProcessor::setupVoice (VoiceState& voice, int track, int step, const SampleBuffer& buffer, double rate,
                                 float gain, const Trigger& trigger, int offset, int stamp,
                                 simd::InstructionSet instructionSet, const EnvelopeCurve* ampCurve,
                                 const EnvelopeCurve* pitchCurve) const
{
    const auto& p = paramPtrs.tracks[track];
    // A step of -1 makes locked fall through to the track parameter.
    const int lockStep = trigger.ignoreLocks ? -1 : step;
    const auto locked = [&] (const PatternModel::LockLane& lane, const std::atomic<float>* parameter)
    {
        if (lockStep >= 0 && lockStep < kNumSteps)
        {
            const float lock = lane[track][lockStep].load (relaxed);
            // NaN marks a step without a lock, so 0 is a valid locked value.
            if (! std::isnan (lock))
                return lock;
        }
        return parameter->load (relaxed);
    };

    // Region: a slice in slice mode, else the trim.
    const int total = buffer.numSamples;
    const bool sliced = ! buffer.hasFM && isOn (p.sliceMode);
    Region region;
    if (sliced)
    {
        const auto& slices = effects.sliceSettings[track];
        const int count = juce::jlimit (1, SliceSettings::kMaxSlices, slices.count.load (relaxed));
        double chosen = 0.0;
        if (trigger.slice >= 0)
            chosen = trigger.slice;
        else if (step >= 0 && step < kNumSteps)
        {
            const float lock = pattern.plSlice[track][step].load (relaxed); // chooses the slice even with locks off
            chosen = std::isnan (lock) ? 0.0 : std::round ((double) lock);
        }
        // Also refuses NaN. With 8 slices, 7 plays and 8 is refused.
        if (! (chosen >= 0.0 && chosen < count))
            return false;
        region = sliceRegion (slices, (int) chosen, count, trigger.wholeSample, total);
    }
    else
    {
        region = trimRegion (locked (pattern.plTrimS, p.trimStart), locked (pattern.plTrimE, p.trimEnd), total);
    }

    const float attack = locked (pattern.plAtk, p.attack), decay = locked (pattern.plDec, p.decay);
    // Read from the step itself, even when the trigger ignores locks.
    const double pan = step >= 0 && step < kNumSteps ? (double) pattern.pans[track][step].load (relaxed) : 0.0;

    // A resynth sound has FM data but plays its buffer, and is never sliced.
    if (buffer.hasFM && ! buffer.resynth)
    {
        const auto& patch = buffer.fm;
        voice = VoiceState();
        voice.active = voice.isFM = true;
        voice.buffer = &buffer;
        voice.startOffset = offset;
        voice.gain = gain;
        voice.stamp = stamp;
        voice.note = trigger.note;
        voice.fm.start (patch, rate, (double) locked (pattern.plPitch, p.pitch) + trigger.pitch, attackSeconds (attack),
                        fmDecayScale (patch, decay), gain < 0.0f ? 0.0 : std::sqrt (std::min (gain, 1.0f)),
                        (double) locked (pattern.plBrt, p.bright), instructionSet);
        setPan (voice, (float) pan, patch.coreWidth > 0.0);
    }
    else
    {
        // The buffer's own pitch is taken off: a knob at 5 on a buffer with pitch 5 plays
        // unshifted.
        const double semitones = (double) locked (pattern.plPitch, p.pitch) + trigger.pitch - buffer.pitch;
        const bool reversed = locked (pattern.plRev, p.reverse) > 0.5f;
        // An octave up doubles the speed; a 44.1 kHz buffer at a 48 kHz host reads 0.91875 samples
        // per output sample.
        const double speed = std::pow (2.0, semitones / 12.0) * buffer.sampleRate / rate;

        voice = VoiceState();
        voice.active = true;
        voice.buffer = &buffer;
        voice.startOffset = offset;
        voice.gain = gain;
        voice.stamp = stamp;
        voice.regionStart = region.start;
        voice.regionEnd = region.end;
        voice.reverse = reversed;
        voice.rate = reversed ? -speed : speed;
        voice.note = trigger.note;

        if (reversed)
            voice.pos = region.end - 1;
        else if (sliced)
        {
            // lateBy is in output samples, so it is scaled by the rate to move the read position.
            voice.pos = std::max (0.0, region.startPos + voice.rate * trigger.lateBy);
            // Only the voice's end gets the extra room; region.end stays, so the decay below is
            // measured on the slice itself.
            voice.regionEnd = std::min (total, region.end + kSliceEndRoom);
        }
        else
            voice.pos = region.start;
        voice.sliceStart = region.sliceStart;
        voice.sliceEnd = region.sliceEnd;
        voice.fadeIn = region.fadeIn;
        voice.fadeOut = region.fadeOut;

        const double sr = buffer.sampleRate;
        if (sliced)
        {
            const double f = 1.0 + juce::jlimit (0.0f, 1.0f, locked (pattern.plSlStr, p.slStretch));
            if (f > 1.001 && sr > 0.0)
            {
                voice.stretch = f;
                // Needs the final start position, so it follows the lateBy shift.
                voice.grainAnchor = voice.pos;
                // Grains are measured in buffer samples, the two counts below in output samples:
                // 1764 at 44.1 kHz, against 720 and 384 at 48 kHz.
                voice.grainLen = kGrainSeconds * sr;
                voice.directCount = std::max (1, (int) (kDirectSeconds * rate));
                voice.blendLen = std::max (1, (int) (kBlendSeconds * rate));
                // The cutoff falls as the stretch grows. With both rates at 48 kHz and a stretch
                // of 2 it is 10.8 kHz, a one-pole coefficient of about 0.76.
                const double cutoff = std::min (kSmoothingShare * sr / f, kSmoothingShare * rate);
                voice.smoothCoef = (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * cutoff / rate));
            }
        }

        setPan (voice, (float) pan, buffer.numChannels >= 2);
        voice.wideReads = simd::runsWide (instructionSet);

        // Counted in buffer samples, so a voice played an octave up runs through its attack in
        // half the time.
        voice.attackLen = attack > 0.0f ? kAttackShortest * sr * std::pow (kAttackRange, (double) attack) : 0.0;
        const double openness = 1.0 - decay;
        if (openness > kDecayOff)
        {
            voice.decayLen = kDecayLongest * sr * std::pow (kDecayRange, std::pow (openness, kDecayCurve));
            const int length = region.end - region.start;
            // The more the decay is closed, the more of the region the end fade covers: 68 % at
            // 0.5, all of it at 0.
            if (length > 0)
                voice.decaySpan = std::min (1.0, std::pow (openness, kDecayCurve)) * length;
        }

        // In mono slice mode a slice before a silent step rings on into the following audio.
        if (step >= 0 && sliced && trigger.slice < 0 && ! reversed &&
            effects.sliceSettings[track].flow.load (relaxed) && voice.decaySpan == 0.0 && region.fadeOut == 0.0 &&
            isOn (p.mono))
        {
            bool nextPlays;
            // The trigger may already know the answer; any other value means looking in the
            // pattern.
            if (trigger.nextStepPlays == 0 || trigger.nextStepPlays == 1)
                nextPlays = trigger.nextStepPlays == 1;
            else
            {
                const int length = std::max (pattern.patternLengths[track].load (relaxed), 1);
                // The last step looks at the first: step 15 of 16 tests bit 0.
                nextPlays = ((pattern.activeMask[track].load (relaxed) >> ((step + 1) % length)) & 1u) != 0;
            }
            if (! nextPlays)
            {
                // The old end must be saved before it is overwritten; choke later reads ringOutEnd
                // to pick the faster fade.
                voice.ringOutEnd = voice.regionEnd;
                voice.regionEnd = total;
                voice.sliceEnd = total;
            }
        }
    }

    voice.polarity = isOn (p.phase) ? -1.0f : 1.0f;
    const auto& amp = ampCurve != nullptr ? *ampCurve : voicePool.ampCurves[track];
    const auto& pitch = pitchCurve != nullptr ? *pitchCurve : voicePool.pitchCurves[track];
    // The voice keeps a pointer, so the curve has to outlive it.
    voice.ampCurve = amp.flat ? nullptr : &amp;
    voice.pitchCurve = pitch.flat ? nullptr : &pitch;
    voice.ampSegment = voice.pitchSegment = 1;
    const bool gated = trigger.forceGate || isOn (p.gate);
    // A note holds until it is released; otherwise the gate length counts, at least one sample.
    // Without a gate hold stays at -1.
    if (gated)
        voice.hold = trigger.note >= 0 ? kHeldUntilNoteOff : std::max (trigger.gate, 1);

    if (! voice.isFM && ! sliced && isOn (p.loopOn))
        setLoop (voice, p, buffer, gated);
    return true;
}
