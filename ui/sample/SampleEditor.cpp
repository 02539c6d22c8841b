/*
 * Turns the editor's model into screen positions and back, and builds the waveform picture from
 * the audio. xOf() and fractionAt() convert between x and a fraction of the sample under the
 * current zoom, and the hit tests rest on them, so what is shown and what is grabbed stay in step.
 * rebuildPeaks() turns the buffer into min and max columns, warped ahead of time when a stretch is
 * pending. Slice and envelope values are read through relaxed atomic loads and clamped where they
 * set a loop's length. Drags and fades write the model, and a trim drag also reports to its
 * callback.
 */
#include "ui/sample/SampleEditor.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The sample view's model: geometry, the waveform picture, hit tests, timed messages and the playhead.

namespace
{
constexpr float kEdge = 6.0f;         // the waveform spans x from 6 to w - 6
constexpr float kHandleReach = 12.0f; // a trim handle takes presses this close
constexpr float kMarkerReach = 4.0f;
constexpr float kFadeReach = 6.0f;
constexpr float kPointReach = 7.0f;
constexpr float kLoopReach = 5.0f;
constexpr float kMarkersNeedSpan = 0.5f; // markers are grabbed only when the view shows at most half
constexpr float kMinTrimGap = 0.01f;
// A stretch this close to 1 counts as none, and the picture is then left unwarped.
constexpr float kUnitStretch = 0.001f;
constexpr int kFlashMs = 6000;

// The stretch warp: attacks keep their width with resynthesis on, the steady parts take the stretch.
constexpr int kLevelRadius = 3;
constexpr float kRiseKnee = 3.0f, kFallKnee = -12.0f; // dB per 10 ms
constexpr float kMinWeight = 0.02f, kMinWidth = 0.05f;
constexpr double kAttackGuardMs = 6.0;
constexpr double kMostBracket = 1.0e7;
constexpr int kBisections = 50;

} // namespace

SampleEditor::SampleEditor() = default;

SampleEditor::~SampleEditor() = default;

//==============================================================================
float SampleEditor::xOf (float fraction) const
{
    // viewStart lands on the left edge and viewStart + span on the right one. With a width of 412,
    // viewStart 0.5 and span 0.25, fraction 0.625 gives 6 + 400 * 0.5 = 206. Fractions outside the
    // view give x outside the waveform.
    return kEdge + ((float) getWidth() - 2.0f * kEdge) * (fraction - viewStart) / span;
}

// The inverse of xOf(). The result is not clamped, so callers that need 0 to 1 clamp it
// themselves; the minimum of 1 avoids dividing by zero in a very narrow component.
float SampleEditor::fractionAt (float x) const
{
    return viewStart + span * (x - kEdge) / juce::jmax (1.0f, (float) getWidth() - 2.0f * kEdge);
}

float SampleEditor::waveCentre() const { return ((float) getHeight() - bottomBand() + kBandTop) * 0.5f; }
float SampleEditor::waveHalfHeight() const { return ((float) getHeight() - bottomBand() - kBandTop) * 0.5f; }

// Envelope 1 is bipolar: 0 lies on the centre line and 1 and -1 at the band's edges. The others
// run from 0 at the bottom to 1 at the top. envYInv() must mirror any change here.
float SampleEditor::envelopeY (int env, float value) const
{
    if (env == 1)
        return waveCentre() - value * waveHalfHeight();
    return kBandTop + ((float) getHeight() - bottomBand() - kBandTop) * (1.0f - value);
}

// Envelope points are drawn at x * envScale, so this divides it out again. With envScale 0.5, a
// sample fraction of 0.4 becomes 0.8, while 0.7 would become 1.4 and is held at 1.
float SampleEditor::envXInv (float x) const { return clamp01 (clamp01 (fractionAt (x)) / envScale); }

float SampleEditor::envYInv (float y) const
{
    if (editEnv == 1)
        return juce::jlimit (-1.0f, 1.0f, (waveCentre() - y) / juce::jmax (1.0f, waveHalfHeight()));
    return clamp01 (1.0f - (y - kBandTop) / juce::jmax (1.0f, (float) getHeight() - bottomBand() - kBandTop));
}

int SampleEditor::sliceCount() const
{
    // Zero means that there are no slices at all; otherwise at least one exists. The upper limit
    // keeps loops inside the slice arrays whatever count holds.
    return slices == nullptr ? 0 : juce::jlimit (1, SliceSettings::kMaxSlices, slices->count.load (relaxed));
}

float SampleEditor::sliceStart (int i) const
{
    // The first slice starts at 0 whatever is stored. As sliceEnd() takes the next slice's start,
    // or 1 for the last, the slices share borders and cover the whole sample.
    return i <= 0 || slices == nullptr ? 0.0f : slices->start[i].load (relaxed);
}

float SampleEditor::sliceEnd (int i) const { return i + 1 < sliceCount() ? slices->start[i + 1].load (relaxed) : 1.0f; }

int SampleEditor::playedFrames() const
{
    return buffer == nullptr ? 1 : juce::jmax (1, juce::roundToInt (pendingStretch * (float) buffer->numSamples));
}

//==============================================================================
int SampleEditor::handleAt (juce::Point<float> p) const
{
    if (slices != nullptr)
        return -1;
    // Handles are named by where they appear, 0 for left and 1 for right, not by which trim value
    // they move. Reversed with a trim of 0.2 to 0.7, the left one is shown at 0.3 and the right
    // one at 0.8. applyDrag() undoes this mirroring.
    const float left = xOf (reversed ? 1.0f - trimEnd : trimStart);
    const float right = xOf (reversed ? 1.0f - trimStart : trimEnd);
    const float dl = std::abs (p.x - left), dr = std::abs (p.x - right);
    if (dl > kHandleReach && dr > kHandleReach)
        return -1;
    // Two handles on one spot: the upper half takes the left one, the lower half the right one.
    if (std::abs (dl - dr) < 1.0f)
        return p.y >= (float) getHeight() * 0.5f ? 1 : 0;
    return dl < dr ? 0 : 1;
}

int SampleEditor::sliceMarkerAt (juce::Point<float> p) const
{
    if (slices == nullptr || span > kMarkersNeedSpan || p.y < kBandTop || p.y > (float) getHeight() - bottomBand())
        return -1;
    int best = -1;
    float bestDistance = kMarkerReach;
    // Marker 0 is skipped because the first slice's start is fixed at the beginning of the sample.
    for (int i = 1; i < sliceCount(); ++i)
    {
        const float d = std::abs (xOf (sliceStart (i)) - p.x);
        if (d <= bestDistance) // on equal distance the later marker wins
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int SampleEditor::sliceAtX (float x) const
{
    if (slices == nullptr)
        return -1;
    const float f = fractionAt (x);
    // Searching from the last slice back finds the nearest start at or before x. Anything left of
    // slice 1's start, even outside the sample, falls to slice 0.
    for (int i = sliceCount() - 1; i >= 1; --i)
        if (f >= sliceStart (i))
            return i;
    return 0;
}

int SampleEditor::fadeHandleAt (juce::Point<float> p) const
{
    if (slices == nullptr || p.y < 13.0f || p.y > 26.0f)
        return -1;
    const int under = sliceAtX (p.x);
    int best = -1;
    float bestScore = 0.0f;
    for (int i = 0; i < sliceCount(); ++i)
    {
        const float a = xOf (sliceStart (i)), b = xOf (sliceEnd (i));
        const float fin = slices->fadeIn[i].load (relaxed), fout = slices->fadeOut[i].load (relaxed);
        // The 3 px offsets pull the handles into their own slice. Where two slices meet with no
        // fades, the left one's fade-out and the right one's fade-in would otherwise sit on the
        // same spot; now they are 6 px apart.
        const float handles[2] = { a + (b - a) * fin + 3.0f, b - (b - a) * fout - 3.0f };
        const float fades[2] = { fin, fout };
        for (int k = 0; k < 2; ++k)
        {
            const float d = std::abs (handles[k] - p.x);
            if (d > kFadeReach)
                continue;
            // Lowest score wins. Distances are at most 6, so the bonuses rank first: a fade above
            // zero beats an empty one, then the slice under the pointer, then nearness. A set fade
            // 5 px away in that slice scores 5 - 20 - 10 = -25, an empty one right under the
            // pointer only -10.
            const float score = d - (fades[k] > 0.0f ? 20.0f : 0.0f) - (i == under ? 10.0f : 0.0f);
            if (best < 0 || score < bestScore)
            {
                // The result packs slice and side into one number: halve it for the slice, and the
                // remainder is 0 for fade-in or 1 for fade-out.
                best = 2 * i + k;
                bestScore = score;
            }
        }
    }
    return best;
}

int SampleEditor::envPointAt (juce::Point<float> p) const
{
    const auto* env = editEnv == 0 ? ampEnv : editEnv == 1 ? pitchEnv : nullptr;
    if (env == nullptr)
        return -1;
    const int n = juce::jlimit (2, EnvelopeSettings::kMaxPoints, env->count.load (relaxed));
    int best = -1;
    float bestDistance = kPointReach;
    for (int i = 0; i < n; ++i)
    {
        const juce::Point<float> point { xOf (env->x[i].load (relaxed) * envScale),
                                         envelopeY (editEnv, env->y[i].load (relaxed)) };
        const float d = point.getDistanceFrom (p);
        // As bestDistance starts at the reach, this one test also rejects points too far away.
        // When points lie on top of each other the later one wins.
        if (d <= bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int SampleEditor::loopPartAt (juce::Point<float> p) const
{
    if (! loopOn || p.y < kBandTop || p.y > (float) getHeight() - bottomBand() + 2.0f)
        return -1;
    const float xs = xOf (loopStart * envScale), xe = xOf (loopEnd * envScale);
    const float ds = std::abs (p.x - xs), de = std::abs (p.x - xe);
    // Edges come before the body, so a loop shorter than the reach can still be resized. The
    // result is 0 for the start, 1 for the end and 2 for the body.
    if (juce::jmin (ds, de) <= kLoopReach)
        return de < ds ? 1 : 0;
    return p.x > xs && p.x < xe ? 2 : -1;
}

//==============================================================================
void SampleEditor::rebuildPeaks()
{
    // Cleared first, so that every early return leaves an empty picture instead of an outdated
    // one. The result depends on the width, span, pendingStretch, resynthOn and peakSource, and is
    // stale after a change to one of them until this runs again.
    peakMins.clear();
    peakMaxs.clear();
    const int width = getWidth();
    if (peakSource == nullptr || peakSource->numSamples <= 0 || width < 1)
        return;

    // Two columns per pixel of the current zoom, over the whole buffer; more while a stretch is pending, so the
    // warped picture keeps its detail.
    const int outColumns = juce::jmax (2, (int) (2.0 * width / juce::jmin (span, 1.0f)));
    int c = outColumns;
    // Shortening squeezes source columns together, so more are taken: a stretch of 0.5 doubles
    // them, and 0.25 or less gives four times as many. Lengthening leaves the number as it is.
    if (std::abs (pendingStretch - 1.0f) >= kUnitStretch)
        c = juce::jmax (2, juce::roundToInt ((float) c / juce::jmax (juce::jmin (pendingStretch, 1.0f), 0.25f)));

    const auto& audio = peakSource->audio;
    const int frames = juce::jmin (peakSource->numSamples, audio.getNumSamples());
    const int channels = audio.getNumChannels();
    std::vector<float> mins ((size_t) c, 0.0f), maxs ((size_t) c, 0.0f);
    float loudest = 0.0f;
    for (int j = 0; j < c; ++j)
    {
        // The 64-bit product avoids overflow on long samples. With more columns than frames the
        // ranges would be empty, so each takes at least one frame: for 100 frames in 400 columns,
        // column 5 reads frame 1.
        const int first = (int) ((juce::int64) frames * j / c);
        const int end = juce::jmin (frames, juce::jmax ((int) ((juce::int64) frames * (j + 1) / c), first + 1));
        float lo = 0.0f, hi = 0.0f;
        for (int ch = 0; ch < channels && first < end; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (ch, first),
                                                                           end - first);
            lo = juce::jmin (lo, range.getStart());
            hi = juce::jmax (hi, range.getEnd());
        }
        mins[(size_t) j] = lo;
        maxs[(size_t) j] = hi;
        loudest = juce::jmax (loudest, -lo, hi);
    }
    // One factor for all columns and both signs keeps the relative levels and any asymmetry.
    // Silence is left alone, as it would divide by zero.
    if (loudest > 0.0f)
    {
        for (int j = 0; j < c; ++j)
        {
            mins[(size_t) j] /= loudest;
            maxs[(size_t) j] /= loudest;
        }
    }

    if (std::abs (pendingStretch - 1.0f) < kUnitStretch)
    {
        peakMins = std::move (mins);
        peakMaxs = std::move (maxs);
        return;
    }

    // Warp the picture to the length the pending render will have.
    const double msPerColumn = ((double) frames / c) / juce::jmax (1.0, peakSource->sampleRate) * 1000.0;
    // A weight says how much of the stretch a column takes: 0 keeps its width and 1 takes the full
    // share. Without resynthesis all stay at 1 and the warp is even.
    std::vector<double> weight ((size_t) c, 1.0);
    if (resynthOn)
    {
        std::vector<double> level ((size_t) c);
        for (int j = 0; j < c; ++j)
        {
            double sum = 0.0;
            const int a = juce::jmax (0, j - kLevelRadius), b = juce::jmin (c - 1, j + kLevelRadius);
            for (int i = a; i <= b; ++i)
                sum += juce::jmax (-mins[(size_t) i], maxs[(size_t) i]);
            // The mean peak of up to seven neighbouring columns in dB; the added 0.0001 keeps
            // silence at -80 dB instead of minus infinity.
            level[(size_t) j] = 20.0 * std::log10 (sum / (b - a + 1) + 0.0001);
        }
        const int guard = (int) std::ceil (kAttackGuardMs / juce::jmax (msPerColumn, 1.0e-9));
        for (int j = 0; j < c; ++j)
        {
            const int i0 = j < 3 ? 0 : j - 2;
            const int i1 = juce::jmin (j + 2, c - 1);
            const double slope = i1 > i0 ? (level[(size_t) i1] - level[(size_t) i0]) / (i1 - i0) / msPerColumn * 10.0
                                         : 0.0;
            const double knee = slope > 0.0 ? kRiseKnee : kFallKnee;
            // The weight halves when the slope reaches its knee: a rise of 3 dB per 10 ms gives
            // 0.5 and one of 9 dB gives 1 / (1 + 9) = 0.1. Falls must be four times as steep for
            // the same effect. The first 6 ms keep their width entirely.
            weight[(size_t) j] = j < guard
                                     ? 0.0
                                     : juce::jmax ((double) kMinWeight, 1.0 / (1.0 + (slope / knee) * (slope / knee)));
        }
    }
    const double target = (double) pendingStretch * c;
    // The picture's width in columns for a given d. Weights are never negative, so it cannot
    // shrink as d grows, which the bisection below relies on.
    const auto total = [&] (double d)
    {
        double sum = 0.0;
        for (double w : weight)
            sum += juce::jmax ((double) kMinWidth, 1.0 + d * w);
        return sum;
    };
    double d = pendingStretch - 1.0;
    if (resynthOn)
    {
        // One end of the bracket stays at 0, where the width is c, and the other doubles until it
        // passes the target. The limit ends the loop when the target is out of reach, for instance
        // when every column lies in the guard.
        double lo = 0.0, hi = 0.0;
        if (pendingStretch >= 1.0f)
        {
            hi = 1.0;
            while (total (hi) < target && hi < kMostBracket)
                hi *= 2.0;
        }
        else
        {
            lo = -1.0;
            while (total (lo) > target && lo > -kMostBracket)
                lo *= 2.0;
        }
        for (int i = 0; i < kBisections; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (total (mid) < target ? lo : hi) = mid;
        }
        d = 0.5 * (lo + hi);
    }

    // Running right edges of the warped columns: widths 1, 1 and 2.5 give 1, 2 and 4.5.
    std::vector<double> ends ((size_t) c);
    double position = 0.0;
    for (int j = 0; j < c; ++j)
        ends[(size_t) j] = position += juce::jmax ((double) kMinWidth, 1.0 + d * weight[(size_t) j]);
    // Dividing the width actually reached, not the target, makes the picture fill outColumns even
    // if the search fell short.
    const double outWidth = position / outColumns;
    peakMins.assign ((size_t) outColumns, 0.0f);
    peakMaxs.assign ((size_t) outColumns, 0.0f);
    // Kept from one output column to the next, so the scan resumes at the first source column that
    // can still overlap instead of starting over.
    int j = 0;
    for (int k = 0; k < outColumns; ++k)
    {
        const double from = k * outWidth, to = (k + 1) * outWidth;
        while (j > 0 && ends[(size_t) j - 1] > from)
            --j;
        for (int i = j; i < c; ++i)
        {
            const double begin = i == 0 ? 0.0 : ends[(size_t) i - 1];
            if (begin >= to)
                break;
            if (ends[(size_t) i] <= from)
            {
                j = i + 1;
                continue;
            }
            // A source column that crosses an output border feeds both sides, so a widened picture
            // has no gaps, and several narrow columns merge into their extremes.
            peakMins[(size_t) k] = juce::jmin (peakMins[(size_t) k], mins[(size_t) i]);
            peakMaxs[(size_t) k] = juce::jmax (peakMaxs[(size_t) k], maxs[(size_t) i]);
        }
    }
}

void SampleEditor::resized() { rebuildPeaks(); }

//==============================================================================
juce::String SampleEditor::timeLabel (double milliseconds)
{
    if (milliseconds < 1000.0)
        return juce::String (juce::roundToInt (milliseconds)) + " ms";
    return juce::String (milliseconds / 1000.0, 2) + " s";
}

juce::Colour SampleEditor::loopColour()
{
    return juce::Colour (0xff3aaebf).interpolatedWith (juce::Colour (0xffdddddd), 0.3f);
}

void SampleEditor::showFlash (const juce::String& headline, const juce::String& detail, const juce::String& names)
{
    flash[0] = headline;
    flash[1] = detail;
    flash[2] = names;
    // Starting a running timer resets it, so a new message replaces the old one and gets its full
    // six seconds.
    startTimer (kFlashMs);
    repaint();
}

void SampleEditor::timerCallback()
{
    // JUCE timers repeat until stopped; this one is meant to fire once per message.
    stopTimer();
    for (auto& line : flash)
        line.clear();
    repaint();
}

void SampleEditor::pollPlayhead()
{
    const float now = getPlayhead != nullptr ? getPlayhead() : -1.0f;
    // The comparison is with the last value accepted, so very small steps add up until they cause
    // a repaint. Without a callback the position is -1.
    if (std::abs (now - playhead) > 0.00001f)
    {
        playhead = now;
        repaint();
    }
}

void SampleEditor::clearHover()
{
    hoverFade = hoverSlice = hoverLoop = hoverMarker = hoverPoint = hoverHandle = -1;
    scrollHover = false;
}

//==============================================================================
void SampleEditor::setFade (int slice, int out, float value)
{
    if (slices == nullptr || slice < 0 || slice >= sliceCount())
        return;
    auto& mine = out != 0 ? slices->fadeOut : slices->fadeIn;
    const auto& other = out != 0 ? slices->fadeIn : slices->fadeOut;
    // A slice's two fades never add up to more than the slice; a fade below 1 % is none.
    const float limit = juce::jmax (0.0f, 1.0f - other[slice].load (relaxed));
    // With the opposite fade at 0.7, a request for 0.5 is cut to 0.3.
    float v = juce::jmin (limit, value);
    if (value < 0.0f || v < 0.01f)
        v = 0.0f;
    if (slices->fadeAll.load (relaxed))
    {
        // The value, limited by the dragged slice alone, goes to every slice's fade on this side.
        for (auto& fade : mine)
            fade.exchange (v);
    }
    else
    {
        mine[slice].exchange (v);
    }
}

void SampleEditor::applyDrag (float x)
{
    // g is a position as displayed; the reversed branches turn it back with 1 - g. With trimEnd
    // 0.7, dragging the right handle to 0.8 sets trimStart to 0.2, and dragging it to 0.1 stops at
    // 0.69, because the gap keeps the handles from crossing.
    const float g = clamp01 (fractionAt (x));
    int reported = 0;
    // A reversed sound is shown mirrored: the displayed right handle moves the trim start.
    if (dragHandle == 1)
    {
        if (! reversed)
        {
            trimEnd = juce::jmax (trimStart + kMinTrimGap, g);
            reported = 1;
        }
        else
        {
            trimStart = 1.0f - juce::jmax (1.0f - trimEnd + kMinTrimGap, g);
            reported = 0;
        }
    }
    else
    {
        if (! reversed)
        {
            trimStart = juce::jmin (trimEnd - kMinTrimGap, g);
            reported = 0;
        }
        else
        {
            trimEnd = 1.0f - juce::jmin (1.0f - trimStart - kMinTrimGap, g);
            reported = 1;
        }
    }
    // The callback learns which value moved, 0 for the start and 1 for the end, in the sample's
    // own direction and not by the handle shown.
    if (onTrim != nullptr)
        onTrim (reported, trimStart, trimEnd);
    repaint();
}
