#include "processor/PluginProcessor.h"
#include "processor/WholeStepReads.h"
#include "processor/GeneralVoiceRender.h"
#include <cmath>

// Rendering one voice into a block: the live FM voice or sample playback (loop with crossfade or
// ping-pong, reverse, slice fades and slice stretch), each under its gate and fade, its amplitude and
// pitch envelopes and a short declick.

namespace
{
constexpr int kDeclickSamples = 32;  // a voice rises from silence over its first samples
constexpr int kEdgeFadeSamples = 32; // and falls to silence over the last samples of its region
constexpr int kTapeTailFade = 96;
constexpr double kAttackNorm = 19.0855369; // e^3 - 1: the attack curve reaches 1 at its end
constexpr double kDecaySilent = 0.0003;    // a decayed voice ends below this level
constexpr double kPitchCurveOctaves = 2.0; // curve value 1 is two octaves
constexpr double kFmPitchCurveSemitones = 24.0;
constexpr double kFarPosition = 2.0e9; // beyond any buffer: the voice has run away

constexpr double pi = juce::MathConstants<double>::pi;

// The curve's value at u, with a segment index cached in the voice so the search only moves forward.
float curveAt (const EnvelopeCurve& curve, double u, int& segment)
{
    const int count = juce::jlimit (2, EnvelopeSettings::kMaxPoints, curve.count);
    int k = segment;
    if (k <= 0 || k >= count || curve.x[k - 1] > u)
        k = 1;
    while (k < count - 1 && u > curve.x[k])
        ++k;
    segment = k;

    const double x0 = curve.x[k - 1], x1 = curve.x[k];
    const double t = x1 > x0 ? juce::jlimit (0.0, 1.0, (u - x0) / (x1 - x0)) : 1.0;
    return (float) (curve.y[k - 1] + (curve.y[k] - curve.y[k - 1]) * t);
}

// Counts down the gate and runs the fade for one output sample; false when the voice ends here.
bool gateAndFade (VoiceState& v, float& fadeGain)
{
    if (v.hold > 0)
        --v.hold;
    else if (v.hold == 0 && v.fade < 0)
        v.fade = v.fadeLen;

    if (v.fade == 0)
        return false;
    fadeGain = 1.0f;
    if (v.fade > 0)
    {
        fadeGain = (float) v.fade / (float) std::max (v.fadeLen, 1);
        --v.fade;
    }
    return true;
}

float declickGain (VoiceState& v)
{
    const int k = v.declick;
    if (v.declick < kDeclickSamples)
        ++v.declick;
    return std::min (1.0f, (float) k / (float) kDeclickSamples);
}

// Linear interpolation from sample trunc(x) toward the next one, both kept inside the buffer.
float readAt (const float* channel, double x, int numSamples)
{
    const int i = juce::jlimit (0, numSamples - 1, (int) x);
    const int j = std::min (i + 1, numSamples - 1);
    const double f = x - i;
    return (float) ((1.0 - f) * channel[i] + f * channel[j]);
}

// The FM voice renders a chunk at a time. What each sample needs from the track (its gate and fade,
// its amplitude, its pitch offset) is worked out for the chunk first, following the voice's clock
// sample by sample as the voice itself will move it; a voice that ends or is gated off ends the chunk
// there.
void renderFM (VoiceState& v, const SampleBuffer& b, float* left, float* right, int start, int n)
{
    constexpr int kChunk = 64;
    const double sourceLength = std::max (1, b.sourceNumSamples > 0 ? b.sourceNumSamples : b.numSamples);
    for (int i = start; i < n;)
    {
        float fades[kChunk], amps[kChunk];
        double pitches[kChunk];
        const int most = std::min (kChunk, n - i);
        int count = 0;
        bool ends = false;
        for (double t = v.fm.time; count < most; t += v.fm.tick, ++count)
        {
            if (! gateAndFade (v, fades[count]) || t >= v.fm.length)
            {
                ends = true;
                break;
            }
            const double u = t * b.sampleRate / sourceLength;
            amps[count] = v.ampCurve != nullptr ? std::max (0.0f, curveAt (*v.ampCurve, u, v.ampSegment)) : 1.0f;
            pitches[count] = v.pitchCurve != nullptr
                                 ? kFmPitchCurveSemitones * curveAt (*v.pitchCurve, u, v.pitchSegment)
                                 : 0.0;
        }

        double l[kChunk], r[kChunk];
        v.fm.render (l, r, pitches, count);
        for (int k = 0; k < count; ++k)
        {
            const double g = v.gain * v.polarity * amps[k] * declickGain (v) * fades[k] * b.fmGain;
            left[i + k] += (float) (l[k] * g * v.panL);
            if (right != nullptr)
                right[i + k] += (float) (r[k] * g * v.panR);
        }
        if (count > 0)
            v.pos = v.elapsed = v.fm.time * b.sampleRate;
        if (ends)
        {
            v.active = false;
            return;
        }
        i += count;
    }
}

// Two triangular grains reading behind the play position keep the slice's pitch while it stretches.
struct GrainReader
{
    const VoiceState& v;
    double dir;
    int numSamples;

    float grain (const float* channel, double a) const
    {
        const double q = v.pos + dir * (v.grainLen - a);
        if (q < 0.0 || q > numSamples)
            return 0.0f;
        return readAt (channel, q, numSamples) * (float) (1.0 - std::abs (2.0 * a / v.grainLen - 1.0));
    }

    float read (const float* channel, double phase, double otherPhase) const
    {
        return grain (channel, phase) + grain (channel, otherPhase);
    }
};

// True when nothing the general loop changes stands in the way of playsPlain: forward playback
// without stretch, tape stop, envelopes, decay or slice fades. Decided once per block.
bool mayPlayPlain (const VoiceState& v, bool stretched)
{
    return ! stretched && ! v.reverse && v.tapeLen == 0 && v.ampCurve == nullptr && v.pitchCurve == nullptr &&
           v.decayLen == 0.0 && v.fadeIn == 0.0 && v.fadeOut == 0.0;
}

// True, for a voice that mayPlayPlain, when nothing but the read position moves its sound: at full
// gain (past its declick and attack, not fading, no loop left). What can end that on the way (the
// gate, the region's edge fades) is watched per sample.
bool playsPlain (const VoiceState& v)
{
    return ! v.loopOn && v.rate > 0.0 && v.fade < 0 && v.hold != 0 && v.declick >= kDeclickSamples &&
           ! (v.attackLen > 0.0 && v.elapsed < v.attackLen);
}

// The gain of a voice that playsPlain on one side, as one double. The voice's gain and polarity are
// floats whose product is exact, and a product of three floats needs at most 72 bits: the sample
// times this number rounds once to the same double as the sample times the gain, then the pan.
double plainGain (const VoiceState& v, float pan) { return (double) (v.gain * v.polarity) * pan; }

// Samples of a voice that playsPlain, from i on: what the general loop gives for them, every other
// factor of the gain being exactly 1. Stops before the first sample the general loop must take.
int renderPlain (VoiceState& v, const float* ch0, const float* ch1, int end, float* left, float* right, int i, int n)
{
    // Moving forward from past -1, the read position keeps a whole sample and the next one inside
    // the region for as long as the region's edge fade (or the decay's end fade, where longer) is
    // still ahead: that one comparison stands for every check the general loop makes.
    if (v.hold == 0 || ! (v.pos > -1.0) || v.rate <= 0.0)
        return i;
    const double room = v.decaySpan > kEdgeFadeSamples ? v.decaySpan : (double) kEdgeFadeSamples;
    const int gated = v.hold > 0 ? std::min (v.hold, n - i) : n - i;
    if (gated <= 0)
        return i;
    const double gainL = plainGain (v, v.panL), gainR = plainGain (v, v.panR);
    const bool mono = ch1 == ch0;
    int done = 0;

    // At a rate of exactly 1 from a whole position, every read falls on a sample.
    const double wholeLimit = 1 << 30;
    if (v.rate == 1.0 && v.pos == std::floor (v.pos) && v.elapsed == std::floor (v.elapsed) && v.pos < wholeLimit &&
        v.elapsed < wholeLimit)
    {
        const auto fits = [&] (int k) { return (double) end - (v.pos + k) >= room; };
        int count = (int) std::max (0.0, std::min ((double) gated, std::floor ((double) end - v.pos - room) + 1.0));
        while (count > 0 && ! fits (count - 1))
            --count;
        while (count < gated && fits (count))
            ++count;
        const float* a = ch0 + (int) v.pos;
        if (right == nullptr)
            (v.wideReads ? wholesteps::addWide : wholesteps::add) (a, gainL, left + i, count);
        else if (mono)
            (v.wideReads ? wholesteps::addBothWide : wholesteps::addBoth) (a, gainL, left + i, gainR, right + i, count);
        else
        {
            const float* b = ch1 + (int) v.pos;
            (v.wideReads ? wholesteps::addWide : wholesteps::add) (a, gainL, left + i, count);
            (v.wideReads ? wholesteps::addWide : wholesteps::add) (b, gainR, right + i, count);
        }
        v.pos += count;
        v.elapsed += count;
        done = count;
    }
    else
    {
        double pos = v.pos, elapsed = v.elapsed;
        const double rate = v.rate, travel = std::abs (v.rate);
        for (; done < gated && (double) end - pos >= room; ++done)
        {
            const int idx = (int) pos;
            const double f = pos - idx;
            const float sl = (float) ((1.0 - f) * ch0[idx] + f * ch0[idx + 1]);
            left[i + done] += (float) (sl * gainL);
            if (right != nullptr)
            {
                const float sr = mono ? sl : (float) ((1.0 - f) * ch1[idx] + f * ch1[idx + 1]);
                right[i + done] += (float) (sr * gainR);
            }
            pos += rate;
            elapsed += travel;
        }
        v.pos = pos;
        v.elapsed = elapsed;
    }
    if (v.hold > 0)
        v.hold -= done;
    return i + done;
}

void renderSample (VoiceState& v, const SampleBuffer& b, float* left, float* right, int start, int n, bool shortcut)
{
    const int total = std::min (b.numSamples, b.audio.getNumSamples());
    if (total <= 0 || b.audio.getNumChannels() <= 0)
    {
        v.active = false;
        return;
    }
    const float* ch0 = b.audio.getReadPointer (0);
    const float* ch1 = b.audio.getNumChannels() > 1 ? b.audio.getReadPointer (1) : ch0;
    const double sourceLength = b.sourceNumSamples > 0 ? b.sourceNumSamples : total;
    const bool stretched = v.stretch > 1.001 && v.grainLen > 0.0;
    const bool mayBePlain = shortcut && mayPlayPlain (v, stretched);

    int i = start;
    for (; i < n; ++i)
    {
        const int end = std::min (total, v.regionEnd);
        if (mayBePlain && playsPlain (v))
        {
            i = renderPlain (v, ch0, ch1, end, left, right, i, n);
            if (i == n)
                break;
        }
        float fadeGain;
        if (! gateAndFade (v, fadeGain))
            break;

        // Loop seam: wrap, or turn round with ping-pong, until the passes run out.
        if (v.loopOn && ((v.pos >= v.loopEnd && v.rate > 0.0) || (v.pos < v.loopStart && v.rate < 0.0)))
        {
            if (v.loopPasses == 0)
                v.loopOn = false;
            else
            {
                const int span = v.loopEnd - v.loopStart;
                if (! v.pingPong)
                {
                    v.pos += v.rate > 0.0 ? -span : span;
                    v.loopWrapped = true;
                }
                else
                {
                    v.pos = v.rate > 0.0 ? 2.0 * v.loopEnd - v.pos : 2.0 * v.loopStart - v.pos;
                    v.rate = -v.rate;
                }
                if (v.loopPasses > 0)
                    --v.loopPasses;
            }
        }
        const bool looping = v.loopOn;

        if (! (std::abs (v.pos) < kFarPosition))
            break;
        const int idx = (int) v.pos;
        int next;
        if (! v.reverse && v.rate >= 0.0)
        {
            if (end <= idx || idx < 0)
                break;
            next = std::min (idx + 1, end - 1);
        }
        else
        {
            if (v.regionStart > idx || end <= idx)
                break;
            next = std::max (idx - 1, v.regionStart);
        }

        const double toEdge = v.reverse ? v.pos - v.regionStart : end - v.pos;
        double shape = 1.0;
        if (v.attackLen > 0.0 && v.elapsed < v.attackLen)
            shape *= (std::exp (3.0 * v.elapsed / v.attackLen) - 1.0) / kAttackNorm;
        if (v.decayLen > 0.0)
        {
            const double level = std::exp (-v.elapsed / v.decayLen);
            if (level < kDecaySilent)
                break;
            shape *= level;
        }
        if (v.decaySpan > 0.0 && toEdge < v.decaySpan)
            shape *= 0.5 - 0.5 * std::cos (pi * std::max (0.0, toEdge / v.decaySpan));
        const auto sliceFade = [] (double d, double length) {
            return d <= 0.0 ? 0.0 : d < length ? (d / length) * (d / length) : 1.0;
        };
        if (v.fadeIn > 0.0)
            shape *= sliceFade (v.pos - v.sliceStart, v.fadeIn);
        if (v.fadeOut > 0.0)
            shape *= sliceFade (v.sliceEnd - v.pos, v.fadeOut);

        // Envelopes follow playback time, so a reversed sound reads them from the buffer's end.
        const double u = (v.reverse ? total - v.pos : v.pos) / sourceLength;
        if (v.ampCurve != nullptr)
            shape *= std::max (0.0f, curveAt (*v.ampCurve, u, v.ampSegment));

        double step = v.rate;
        if (v.pitchCurve != nullptr)
            step *= std::pow (2.0, kPitchCurveOctaves * curveAt (*v.pitchCurve, u, v.pitchSegment));

        double tapeGain = 1.0;
        if (v.tapeLen > 0)
        {
            const int k = v.tapeCount++;
            const double progress = (double) k / v.tapeLen;
            if (progress >= 1.0)
                break;
            step *= std::pow (std::max (1.0 - progress, 0.0), (double) v.tapeCurve);
            const int remaining = v.tapeLen - (k + 1);
            if (remaining < kTapeTailFade)
                tapeGain = (double) remaining / kTapeTailFade;
        }

        const double edge = ! looping && toEdge < kEdgeFadeSamples ? std::max (0.0, toEdge / kEdgeFadeSamples) : 1.0;

        const double f = v.pos - idx;
        float sl = (float) ((1.0 - f) * ch0[idx] + f * ch0[next]);
        float sr = (float) ((1.0 - f) * ch1[idx] + f * ch1[next]);

        bool grainsPlay = false;
        if (stretched)
        {
            if (v.directCount > 0)
            {
                if (--v.directCount == 0)
                {
                    v.directPos = v.pos + step;
                    v.grainAnchor = v.pos + step + (step < 0.0 ? -0.5 : 0.5) * v.grainLen;
                    v.blendCount = v.blendLen;
                    v.smoothState[0] = v.smoothState[1] = sl;
                    v.smoothState[2] = v.smoothState[3] = sr;
                }
            }
            else
            {
                grainsPlay = true;
                const GrainReader grains { v, step < 0.0 ? 1.0 : -1.0, total };
                const double phase = std::fmod (std::abs (v.pos - v.grainAnchor) * (v.stretch - 1.0), v.grainLen);
                const double otherPhase = std::fmod (phase + 0.5 * v.grainLen, v.grainLen);
                const float grainL = grains.read (ch0, phase, otherPhase);
                const float grainR = grains.read (ch1, phase, otherPhase);

                auto* z = v.smoothState;
                z[0] += v.smoothCoef * (grainL - z[0]);
                z[1] += v.smoothCoef * (z[0] - z[1]);
                z[2] += v.smoothCoef * (grainR - z[2]);
                z[3] += v.smoothCoef * (z[2] - z[3]);
                sl = z[1];
                sr = z[3];

                if (v.blendCount > 0)
                {
                    const float w = (float) v.blendCount / (float) v.blendLen;
                    sl = sl * (1.0f - w) + readAt (ch0, v.directPos, total) * w;
                    sr = sr * (1.0f - w) + readAt (ch1, v.directPos, total) * w;
                    v.directPos += step;
                    --v.blendCount;
                }
            }
        }

        // Equal-power crossfade across the loop seam, half of it on each side. The side after the seam
        // fades only once the loop has wrapped: the first approach to the loop plays as it is.
        if (looping && v.loopXfade > 0 && ! v.pingPong)
        {
            const double h = v.loopXfade / 2.0;
            const double span = v.loopEnd - v.loopStart;
            double mix = -1.0, other = 0.0;
            bool otherLeads = false; // the audio across the seam fades in (true) or out
            const bool forward = v.rate > 0.0;
            if (forward ? v.pos >= v.loopEnd - h : v.pos < v.loopStart + h)
            {
                mix = (forward ? v.pos - (v.loopEnd - h) : v.loopStart + h - v.pos) / v.loopXfade;
                other = forward ? v.pos - span : v.pos + span;
                otherLeads = true;
            }
            else if (v.loopWrapped && (forward ? v.pos < v.loopStart + h : v.pos >= v.loopEnd - h))
            {
                mix = (forward ? v.pos - v.loopStart : v.loopEnd - v.pos) / v.loopXfade + 0.5;
                other = forward ? v.pos + span : v.pos - span;
            }
            if (mix >= 0.0)
            {
                const float in = (float) std::sin (mix * pi / 2.0), out = (float) std::cos (mix * pi / 2.0);
                const float ol = readAt (ch0, other, total), orr = readAt (ch1, other, total);
                sl = otherLeads ? ol * in + sl * out : sl * in + ol * out;
                sr = otherLeads ? orr * in + sr * out : sr * in + orr * out;
            }
        }

        const double g = v.gain * v.polarity * shape * declickGain (v) * edge * fadeGain * tapeGain;
        left[i] += (float) (sl * g * v.panL);
        if (right != nullptr)
            right[i] += (float) (sr * g * v.panR);

        v.pos += grainsPlay ? step / v.stretch : step;
        v.elapsed += std::abs (step);
    }
    if (i < n)
        v.active = false; // the sound ended inside the block
}

// plainAllowed false keeps a voice on the general loop even where the plain path would take it.
void renderVoiceWith (VoiceState& voice, const SampleBuffer& buffer, float* left, float* right, int n,
                      bool plainAllowed)
{
    const int start = std::max (0, voice.startOffset);
    voice.startOffset = 0;
    if (! voice.active || start >= n)
        return;

    if (voice.isFM)
        renderFM (voice, buffer, left, right, start, n);
    else
        renderSample (voice, buffer, left, right, start, n, plainAllowed);
}
} // namespace

void KelvoProcessor::renderVoice (VoiceState& voice, const SampleBuffer& buffer, float* left, float* right, int n)
{
    renderVoiceWith (voice, buffer, left, right, n, true);
}

void renderVoiceGenerally (VoiceState& voice, const SampleBuffer& buffer, float* left, float* right, int n)
{
    renderVoiceWith (voice, buffer, left, right, n, false);
}
