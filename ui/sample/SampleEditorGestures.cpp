/*
 * Turns pointer input over the waveform into edits of trims, loop, slices, fades and envelope
 * points. A press runs through the hit tests in a fixed order and stores the first hit in a field
 * of its own; mouseDrag and mouseUp read those fields to know which gesture is running. Envelope
 * and slice edits go straight into the shared atomic records, while trim, loop, scroll and zoom
 * results leave through callbacks. Hovering tests its targets in nearly the same order as a press,
 * so the part that lights up is the part a press would grab.
 */
#include "ui/sample/SampleEditor.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The sample view's pointer input: hover, press, drag, release, double-click and wheel over the scroll bar,
// envelope points, fades, loop markers and zone, slice markers, trim handles and slices.

namespace
{
// These gaps are fractions, not pixels: on a 2 s sound 0.005 of the buffer is 10 ms, so two
// markers can look far apart when zoomed in and still refuse to move closer.
constexpr float kMarkerGap = 0.005f;   // slice markers keep this far from their neighbours
constexpr float kPointGap = 0.002f;    // envelope points keep this far from their neighbours
constexpr float kPitchSteps = 48.0f;   // the pitch envelope snaps to half semitones of its +-24 range
constexpr float kDragOutPixels = 4.0f; // a pressed slice becomes a drag-out past this distance
constexpr float kTrimResetReach = 12.0f;
constexpr float kMinLoopSeconds = 0.01f;
constexpr float kZoomOutFactor = 0.40656966f; // e^-0.9: the most one wheel event zooms out
constexpr float kZoomRate = 0.9f;


EnvelopeSettings* editedEnvelope (int editEnv, EnvelopeSettings* amp, EnvelopeSettings* pitch)
{
    return editEnv == 0 ? amp : editEnv == 1 ? pitch : nullptr;
}

// The count is shared, so it is clamped before it serves as an array bound. The lower limit of 2
// stands for the first and last points, which do not move sideways.
int pointCount (const EnvelopeSettings& env)
{
    return juce::jlimit (2, EnvelopeSettings::kMaxPoints, env.count.load (relaxed));
}
} // namespace

//==============================================================================
void SampleEditor::mouseMove (const juce::MouseEvent& e)
{
    if (buffer == nullptr || covered)
        return;
    const auto p = e.position;
    const int w = getWidth();

    scrollHover = span < 0.999f && p.y >= -2.0f && p.y < 5.0f && p.x >= 4.0f && p.x <= (float) w - 4.0f;
    if (scrollHover)
    {
        hoverPoint = hoverFade = hoverLoop = hoverMarker = hoverHandle = hoverSlice = -1;
        repaint();
        return;
    }
    // The hit tests run in the order mouseDown uses: envelope point, fade handle, loop marker,
    // slice marker, trim handle, loop zone. An earlier hit keeps the later markers and handles
    // dark.
    hoverPoint = envPointAt (p);
    hoverFade = hoverPoint < 0 ? fadeHandleAt (p) : -1;
    int loopPart = -1;
    if (hoverPoint < 0 && hoverFade < 0)
    {
        loopPart = loopPartAt (p);
        hoverMarker = loopPart == 0 || loopPart == 1 ? -1 : sliceMarkerAt (p);
    }
    else
    {
        hoverMarker = -1;
    }
    const bool loopMarker = loopPart == 0 || loopPart == 1;
    hoverHandle = hoverPoint < 0 && hoverFade < 0 && ! loopMarker && hoverMarker < 0 && slices == nullptr ? handleAt (p)
                                                                                                          : -1;
    hoverLoop = loopPart == 2 && hoverHandle >= 0 ? -1 : loopPart;

    const bool inBand = p.y >= kBandTop && p.y <= (float) getHeight() - bottomBand();
    // A fade handle lights its own slice: index 7 / 2 gives slice 3, and the odd remainder means
    // fade-out.
    if (hoverFade >= 0)
        hoverSlice = hoverFade / 2;
    else if (slices != nullptr && hoverPoint < 0 && hoverMarker < 0 && hoverHandle < 0 && inBand)
        hoverSlice = sliceAtX (p.x);
    else
        hoverSlice = -1;

    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void SampleEditor::mouseExit (const juce::MouseEvent&)
{
    clearHover();
    repaint();
}

//==============================================================================
void SampleEditor::mouseDown (const juce::MouseEvent& e)
{
    // The order of these exits matters. interceptClick is asked even while the view is covered, a
    // load problem comes before the missing buffer so that the press leads to onLocate, and
    // without a buffer the press counts as a plain click.
    if (interceptClick != nullptr && interceptClick())
        return;
    if (covered)
        return;
    if (statusProblem && status[0].isNotEmpty())
    {
        if (onLocate != nullptr)
            onLocate();
        return;
    }
    pointsFull = false;
    if (buffer == nullptr)
    {
        if (onClick != nullptr)
            onClick();
        return;
    }

    const auto p = e.position;
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    // The scroll bar: a press outside the thumb jumps there, then drags.
    if (span < 0.999f && p.y >= -2.0f && p.y < 5.0f && p.x >= 4.0f && p.x <= w - 4.0f)
    {
        // Position along the whole sound, not the visible part. With w = 612 a press at x = 306
        // gives 0.5; if that is outside the thumb and span is 0.2, the view then starts at 0.4,
        // centred on the pointer.
        const float g = (p.x - 6.0f) / juce::jmax (1.0f, w - 12.0f);
        if (g < viewStart || g > viewStart + span)
        {
            viewStart = juce::jlimit (0.0f, juce::jmax (0.0f, 1.0f - span), g - span * 0.5f);
            if (onScroll != nullptr)
                onScroll (viewStart);
            repaint();
        }
        scrollDragging = true;
        scrollPressX = p.x;
        scrollStartAtPress = viewStart;
        return;
    }

    dragPoint = envPointAt (p);
    if (dragPoint >= 0)
    {
        repaint();
        return;
    }

    dragFade = fadeHandleAt (p);
    if (dragFade >= 0)
    {
        const int i = dragFade / 2;
        const float a = xOf (sliceStart (i)), b = xOf (sliceEnd (i));
        // Where the handle sits now, in pixels. For a slice drawn from 100 to 300 with a fade-in
        // of 0.25 it is 150; a press at 153 stores a grab of -3, which mouseDrag adds back so the
        // handle does not jump to the pointer.
        const float boundary = (dragFade & 1) == 0 ? a + (b - a) * slices->fadeIn[i].load (relaxed)
                                                   : b - (b - a) * slices->fadeOut[i].load (relaxed);
        fadeGrab = boundary - p.x;
        repaint();
        return;
    }

    // A press in the loop zone is just noted here. Slice markers and trim handles lying inside the
    // zone get their turn first, and the zone is dragged if neither is hit.
    pressBetweenLoop = false;
    if (loopOn && p.y >= kBandTop && p.y <= h - bottomBand() + 2.0f)
    {
        const int part = loopPartAt (p);
        if (part == 0 || part == 1)
        {
            dragLoop = part;
            repaint();
            return;
        }
        pressBetweenLoop = part == 2;
    }

    dragMarker = sliceMarkerAt (p);
    if (dragMarker >= 0)
    {
        repaint();
        return;
    }

    dragHandle = handleAt (p);
    if (dragHandle >= 0)
    {
        if (onTrimStart != nullptr)
            onTrimStart();
        repaint();
        return;
    }

    if (pressBetweenLoop)
    {
        dragLoop = 2;
        // Divided by envScale so that the grab point has the same units as loopStart. Grab, start
        // and length are kept from the press because mouseDrag overwrites loopStart and loopEnd as
        // it goes.
        zoneGrab = clamp01 (fractionAt (p.x)) / envScale;
        zoneStartAtPress = loopStart;
        zoneLength = loopEnd - loopStart;
        repaint();
        return;
    }

    if (slices != nullptr && p.y >= kBandTop && p.y <= h - bottomBand())
    {
        pressedSlice = sliceAtX (p.x);
        pressPos = p;
        sliceDragging = false;
        repaint();
        return;
    }

    if (editedEnvelope (editEnv, ampEnv, pitchEnv) == nullptr)
    {
        if (onClick != nullptr)
            onClick();
    }
    else
    {
        repaint();
    }
}

//==============================================================================
void SampleEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const float w = (float) getWidth();

    if (scrollDragging)
    {
        viewStart = juce::jlimit (0.0f, juce::jmax (0.0f, 1.0f - span),
                                  scrollStartAtPress + (p.x - scrollPressX) / juce::jmax (1.0f, w - 12.0f));
        if (onScroll != nullptr)
            onScroll (viewStart);
        repaint();
        return;
    }

    if (dragPoint >= 0)
    {
        auto* env = editedEnvelope (editEnv, ampEnv, pitchEnv);
        if (env == nullptr)
            return;
        const int n = pointCount (*env);
        if (dragPoint >= n)
            return;
        // A pitch value snaps before it is stored: 0.51 x 48 = 24.48 rounds to 24, which gives 0.5
        // or 12 semitones.
        float v = envYInv (p.y);
        if (editEnv == 1)
            v = std::round (v * kPitchSteps) / kPitchSteps;
        env->y[dragPoint].exchange (v);
        if (dragPoint > 0 && dragPoint < n - 1)
        {
            // Interior points also move sideways, never past a neighbour.
            float x = clamp01 (clamp01 (fractionAt (p.x)) / envScale);
            // The gap keeps x ascending, which the searches for a segment depend on. With
            // neighbours at 0.2 and 0.4 the point stays within 0.202 to 0.398.
            const float lower = env->x[dragPoint - 1].load (relaxed) + kPointGap;
            const float upper = env->x[dragPoint + 1].load (relaxed) - kPointGap;
            if (x < lower)
                x = lower;
            else if (x > upper)
                x = upper;
            env->x[dragPoint].exchange (x);
        }
        // Counted up after the new values are in place, so a changed version announces a finished
        // edit.
        env->version.fetch_add (1);
        repaint();
        return;
    }

    if (dragLoop >= 0)
    {
        const float u = clamp01 (fractionAt (p.x)) / envScale;
        // The displayed played range bounds the loop, in envelope units. Reversed playback mirrors
        // it: trims of 0.125 and 0.75 give bounds of 0.25 and 0.875 at an envScale of 1.
        const float lo = (reversed ? 1.0f - trimEnd : trimStart) / envScale;
        const float hi = (reversed ? 1.0f - trimStart : trimEnd) / envScale;
        // The shortest loop is 10 ms of the source sound, in the loop's own units (fractions of the source).
        float shortest = kMinLoopSeconds;
        // envScale x playedFrames is the source length in frames. At 48000 Hz with 96000 frames
        // and an envScale of 1, the shortest loop is 480 / 96000 = 0.005.
        if (buffer != nullptr && buffer->sampleRate > 0.0)
            shortest = (float) (kMinLoopSeconds * buffer->sampleRate /
                                juce::jmax (1.0f, envScale * (float) playedFrames()));
        if (dragLoop == 0)
            loopStart = u < lo ? lo : juce::jmax (lo, juce::jmin (loopEnd - shortest, u));
        else if (dragLoop == 1)
            loopEnd = u < loopStart + shortest ? loopStart + shortest : juce::jmin (u, hi);
        else
        {
            // Keeps the grabbed spot under the pointer and the length fixed. In a range of 0 to 1
            // with a length of 0.3, a start of 0.9 is pulled back to 0.7; a zone longer than the
            // range starts at its lower bound.
            const float c = u - zoneGrab + zoneStartAtPress;
            loopStart = c < lo ? lo : juce::jmin (juce::jmax (hi - zoneLength, lo), c);
            loopEnd = loopStart + zoneLength;
        }
        if (onLoop != nullptr)
            onLoop (loopStart, loopEnd);
        repaint();
        return;
    }

    if (dragFade >= 0)
    {
        if (slices == nullptr)
            return;
        const int i = dragFade / 2;
        const float a = xOf (sliceStart (i)), b = xOf (sliceEnd (i));
        // A slice drawn half a pixel wide or less is left alone, since dividing by its width would
        // turn tiny movements into huge fade changes.
        if (b - a > 0.5f)
        {
            const float f = p.x + fadeGrab;
            const bool out = (dragFade & 1) != 0;
            setFade (i, out ? 1 : 0, out ? (b - f) / (b - a) : (f - a) / (b - a));
        }
        repaint();
        return;
    }

    if (dragMarker >= 0)
    {
        if (slices == nullptr)
            return;
        const int i = dragMarker;
        const int n = sliceCount();
        // Slice 0 starts at 0 and the last slice ends at 1, so these stand in for a missing
        // neighbour. Between starts of 0.25 and 0.5 the marker moves within 0.255 to 0.495; the
        // inner jmax keeps the limits in order for jlimit when the neighbours are very close.
        const float lower = i == 1 ? kMarkerGap : slices->start[i - 1].load (relaxed) + kMarkerGap;
        const float upper = i + 1 < n ? slices->start[i + 1].load (relaxed) - kMarkerGap : 1.0f - kMarkerGap;
        slices->start[i].exchange (juce::jlimit (lower, juce::jmax (lower, upper), clamp01 (fractionAt (p.x))));
        slices->handEdited.exchange (true);
        repaint();
        return;
    }

    if (pressedSlice < 0)
    {
        if (dragHandle >= 0)
            applyDrag (p.x);
        return;
    }

    // sliceDragging latches: once the pointer has gone 4 px, coming back to the press point does
    // not turn the drag into a click again.
    if (! sliceDragging && p.getDistanceFrom (pressPos) < kDragOutPixels)
        return;
    sliceDragging = true;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (onSliceDrag != nullptr)
        onSliceDrag (pressedSlice, e.getScreenPosition(), 0);
}

//==============================================================================
void SampleEditor::mouseUp (const juce::MouseEvent& e)
{
    scrollDragging = false;
    if (dragPoint >= 0)
        dragPoint = -1;
    else if (dragLoop >= 0)
        dragLoop = -1;
    else if (dragFade >= 0)
    {
        dragFade = -1;
        hoverFade = fadeHandleAt (e.position);
    }
    else if (dragMarker >= 0)
    {
        dragMarker = -1;
        if (onSlicesEdited != nullptr)
            onSlicesEdited();
    }
    else if (pressedSlice >= 0)
    {
        // Copied first, because the fields are cleared before the callbacks run; a callback that
        // looks at this view then finds no press in progress.
        const int slice = pressedSlice;
        const bool wasDrag = sliceDragging;
        pressedSlice = -1;
        sliceDragging = false;
        if (wasDrag)
        {
            setMouseCursor (juce::MouseCursor::NormalCursor);
            if (onSliceDrag != nullptr)
                onSliceDrag (slice, e.getScreenPosition(), 1);
        }
        else if (stepsSelected)
        {
            if (onPickSlice != nullptr)
                onPickSlice (slice);
        }
        else if (onAuditionSlice != nullptr)
        {
            onAuditionSlice (slice);
        }
    }
    else if (dragHandle >= 0)
    {
        dragHandle = -1;
        hoverHandle = handleAt (e.position);
        if (onTrimEnd != nullptr)
            onTrimEnd();
    }
    else
    {
        return;
    }
    repaint();
}

//==============================================================================
void SampleEditor::removeSlice (int o)
{
    const int n = sliceCount();
    if (o < 1 || o >= n)
        return;
    // The slice before takes over the region and the fade-out of the removed one.
    slices->fadeOut[o - 1].exchange (slices->fadeOut[o].load (relaxed));
    // Readers see at most slices 0 .. o-1 while the rest moves down, so no slice is ever empty or reversed.
    slices->count.exchange (o);
    for (int i = o; i < SliceSettings::kMaxSlices - 1; ++i)
    {
        slices->fadeIn[i].exchange (slices->fadeIn[i + 1].load (relaxed));
        slices->fadeOut[i].exchange (slices->fadeOut[i + 1].load (relaxed));
    }
    // With 5 slices and index 2, count has dropped to 2, starts 3 and 4 now move to 2 and 3, and
    // count comes back as 4.
    for (int i = o; i < n - 1; ++i)
        slices->start[i].exchange (slices->start[i + 1].load (relaxed));
    slices->count.exchange (n - 1);
    slices->handEdited.exchange (true);
    if (onSlicesEdited != nullptr)
        onSlicesEdited();
}

void SampleEditor::addSlice (float g)
{
    const int n = sliceCount();
    // k becomes the index of the new slice: the first start at or after g, or n if there is none.
    // With starts 0, 0.25 and 0.5, g = 0.3 gives 2. It is at least 1, so publishing it as the
    // count leaves readers with slice 0.
    int k = n;
    for (int i = 1; i < n; ++i)
        if (g <= sliceStart (i))
        {
            k = i;
            break;
        }
    if (std::abs (g - sliceStart (k - 1)) < kMarkerGap || (k < n && std::abs (g - sliceStart (k)) < kMarkerGap))
        return;
    // The same publication order as a removal: the slices from k on are hidden while they move up.
    slices->count.exchange (k);
    for (int i = SliceSettings::kMaxSlices - 1; i > k; --i)
    {
        slices->fadeIn[i].exchange (slices->fadeIn[i - 1].load (relaxed));
        slices->fadeOut[i].exchange (slices->fadeOut[i - 1].load (relaxed));
    }
    // Runs from the top down so that a start is copied before it is overwritten. The new start
    // fills the freed place before the full count is published.
    for (int i = n; i > k; --i)
        slices->start[i].exchange (slices->start[i - 1].load (relaxed));
    slices->start[k].exchange (g);
    slices->count.exchange (n + 1);
    slices->handEdited.exchange (true);
    if (onSlicesEdited != nullptr)
        onSlicesEdited();
}

void SampleEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (buffer == nullptr || covered)
        return;
    const auto p = e.position;
    const float h = (float) getHeight();
    auto* env = editedEnvelope (editEnv, ampEnv, pitchEnv);

    if (env != nullptr)
    {
        const int hit = envPointAt (p);
        if (hit >= 0)
        {
            const int n = pointCount (*env);
            if (hit > 0 && hit < n - 1)
            {
                // The points close up while the old count still stands. In between, two neighbours
                // may share an x but x does not run backwards, and the count drops once the last
                // two are equal.
                for (int i = hit; i < n - 1; ++i)
                {
                    env->x[i].exchange (env->x[i + 1].load (relaxed));
                    env->y[i].exchange (env->y[i + 1].load (relaxed));
                }
                env->count.exchange (n - 1);
            }
            else
            {
                env->y[hit].exchange (editEnv == 1 ? 0.0f : 1.0f);
            }
            env->version.fetch_add (1);
            repaint();
            return;
        }
    }

    const bool inBand = p.y >= kBandTop && p.y <= h - bottomBand();
    if (slices != nullptr)
    {
        const int fade = fadeHandleAt (p);
        if (fade >= 0)
        {
            setFade (fade / 2, fade & 1, 0.0f);
            repaint();
            return;
        }
        const int marker = sliceMarkerAt (p);
        if (marker >= 1)
        {
            removeSlice (marker);
            repaint();
            return;
        }
        // Without an edited envelope a double-click in the band adds a slice marker; otherwise it
        // falls through and adds an envelope point.
        if (env == nullptr)
        {
            if (! inBand || sliceCount() > 63)
                return;
            addSlice (clamp01 (fractionAt (p.x)));
            repaint();
            return;
        }
    }

    if (env != nullptr && p.x >= xOf (0.0f) + 6.0f && p.x <= xOf (envScale) - 6.0f)
    {
        const int n = pointCount (*env);
        if (n >= EnvelopeSettings::kMaxPoints)
        {
            pointsFull = true;
        }
        else
        {
            const float x = envXInv (p.x);
            int k = n;
            for (int i = 1; i < n; ++i)
                if (x < env->x[i].load (relaxed))
                {
                    k = i;
                    break;
                }
            for (int i = n; i > k; --i)
            {
                env->x[i].exchange (env->x[i - 1].load (relaxed));
                env->y[i].exchange (env->y[i - 1].load (relaxed));
            }
            env->x[k].exchange (x);
            env->y[k].exchange (envYInv (p.y));
            // The count grows last, after index n has been filled, so a reader does not reach an
            // unwritten entry.
            env->count.exchange (n + 1);
            env->version.fetch_add (1);
        }
        repaint();
        return;
    }

    if (slices != nullptr)
        return;

    // Trim reset: the nearer displayed handle goes back to its end of the sound.
    const float left = xOf (reversed ? 1.0f - trimEnd : trimStart);
    const float right = xOf (reversed ? 1.0f - trimStart : trimEnd);
    const float dl = std::abs (p.x - left), dr = std::abs (p.x - right);
    if (dl > kTrimResetReach && dr > kTrimResetReach)
        return;
    int displayed = dl < dr ? 0 : 1;
    // Handles less than a pixel apart cannot be told apart by distance, so the upper half of the
    // view means the left one and the lower half the right one.
    if (std::abs (dl - dr) < 1.0f)
        displayed = p.y >= h * 0.5f ? 1 : 0;
    // Reversed, the left handle on screen is trimEnd, and setting that to 1 moves it to the
    // displayed left end.
    const int handle = reversed ? 1 - displayed : displayed;
    if (handle == 0)
        trimStart = 0.0f;
    else
        trimEnd = 1.0f;
    if (onTrimStart != nullptr)
        onTrimStart();
    if (onTrim != nullptr)
        onTrim (handle, trimStart, trimEnd);
    if (onTrimEnd != nullptr)
        onTrimEnd();
    repaint();
}

//==============================================================================
void SampleEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (buffer == nullptr || covered)
        return;
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
    {
        if (span < 0.999f)
        {
            viewStart = juce::jlimit (0.0f, juce::jmax (0.0f, 1.0f - span), viewStart - 0.5f * wheel.deltaX * span);
            if (onScroll != nullptr)
                onScroll (viewStart);
            repaint();
        }
        return;
    }
    if (wheel.deltaY == 0.0f)
        return;
    // One event zooms by at most e^0.9, about 2.46 times, either way; a deltaY of 0.5 gives about
    // 1.57. span is not changed here: the handler gets the factor and the sound position under the
    // pointer.
    const float factor = wheel.deltaY < -1.0f ? kZoomOutFactor : std::exp (kZoomRate * juce::jmin (wheel.deltaY, 1.0f));
    if (onZoom != nullptr)
        onZoom (factor, clamp01 (fractionAt (e.position.x)));
}
