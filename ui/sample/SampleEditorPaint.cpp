/*
 * Draws one of several exclusive states, chosen by paint in order of urgency, and for a loaded
 * sound builds the waveform back to front so that later layers cover earlier ones. The height of
 * the bars comes from columnGain, which works out how much level the playback shape leaves at one
 * picture column; bars and ghost share those results through a cache that lives for one paint.
 * Positions are display fractions sent through xOf, and loop and envelope positions are first
 * multiplied by envScale. paintWaveform and the painters it calls rely on the check in paint that
 * a buffer and a picture exist.
 */
#include "ui/sample/SampleEditor.h"
#include "ui/OrvaneLookAndFeel.h"
#include <cmath>
#include "platform/RelaxedOrder.h"

// The sample view's picture: the bars at the height the trim, attack, decay, envelope and fades give them, the
// slice highlight, the resynthesis ghost, the loop zone, slice markers with their lanes and fades, the playhead,
// trim grips, the envelope overlay, the bottom texts and the scroll bar. Painting changes no state and reads
// only the precomputed picture, never the audio.

namespace
{
const juce::Colour kCream (0xffe8d4a8);
const juce::Colour kAmber (0xffffa000);
const juce::Colour kTeal (0xff3aaebf);
const juce::Colour kGrey (0xffdddddd);
const juce::Colour kLight (0xffececec);
const juce::Colour kDark (0xff151515);
const juce::Colour kViolet (0xffd98acf);
const juce::Colour kProblemFill (0x1fff3d5a), kProblemLine (0x8cff3d5a), kProblemTitle (0xffff637b);

// Bars fill cells of 2.5 px starting at x = 6. A left edge of 6.55 and a width of 1.4 centre the
// first bar at 7.25, the middle of its cell, which is also where the ghost places its first point.
constexpr float kBarPitch = 2.5f, kBarWidth = 1.4f, kBarLeft = 6.55f;
constexpr float kStub = 0.006f;                      // every bar reaches at least this far either side of the centre
// Divides the attack curve in columnGain so that it reaches 1 at the end of the attack.
constexpr double kExpMinusOne3 = 19.085536923187668; // e^3 - 1

// Turns an opacity of 0 to 1 into 8 bits and clamps what lies outside; 0.2 gives 51.
juce::Colour withAlpha (juce::Colour c, float a)
{
    return c.withAlpha ((juce::uint8) (a <= 0.0f ? 0 : a >= 1.0f ? 255 : juce::roundToInt (255.0f * a)));
}

// Rounds down to a physical pixel: at a scale of 2, x = 10.7 gives 10.5. Thin lines stay sharp
// that way.
float snap (float x, float s) { return std::floor (x * s) / s; }

// Attack and decay lengths in samples, as the voice shapes them.
struct Shape
{
    // Zero samples mean the stage is off. decaySamples is a time constant rather than a full
    // length: after that time the level is about 0.37. decayValue keeps the raw setting for the
    // closing taper.
    double attackSamples = 0.0, decaySamples = 0.0, decayValue = 1.0;
};

// Attack grows exponentially from 1.5 ms to 2 s; 0.5 gives about 55 ms. Decay goes from a time
// constant of 10 ms at 0 up towards 2 s; 0.5 gives about 54 ms, and within 0.001 of 1 the stage is
// off.
Shape shapeOf (float attack, float decay, double sr)
{
    Shape s;
    s.attackSamples = attack > 0.0f ? 0.0015 * sr * std::pow (2.0 / 0.0015, (double) attack) : 0.0;
    s.decaySamples = 1.0 - decay > 0.001 ? 2.0 * sr * std::pow (0.005, std::pow (1.0 - decay, 0.55)) : 0.0;
    s.decayValue = decay;
    return s;
}
} // namespace

//==============================================================================
float SampleEditor::columnGain (int j, int frames, double sr) const
{
    // The result is the product of slice fades, attack, envelope, decay and taper at the middle of
    // column j. j counts from the displayed left edge, also when playback is reversed. At least
    // one column and one frame are required, because the code divides by the column count and
    // limits with frames - 1.
    const int cols = (int) peakMins.size();
    const double n = frames;
    const double o = n * (j + 0.5) / cols;

    // The played range, counted from the displayed left edge.
    const int s0 = juce::jlimit (0, frames - 1, (int) std::floor (trimStart * n));
    // The end is exclusive and rounded up, and the range holds at least one frame. With 1000
    // frames and trims of 0.125 and 0.75, s0 is 125 and e0 is 750; reversed, the sound is shown
    // from 250 to 875.
    const int ceilEnd = (int) std::ceil (trimEnd * n);
    const int e0 = ceilEnd > s0 ? juce::jmin (ceilEnd, frames) : s0 + 1;
    double u = reversed ? n - e0 : s0;
    double end = reversed ? n - s0 : e0;
    double q = 1.0;
    Shape shape = shapeOf (attack, decay, sr);

    if (slices != nullptr)
    {
        // In slice mode the slice around the column replaces the trimmed range, so attack and
        // decay start over at every slice. The search runs down from the last slice, and slice 0
        // remains when no later start has been reached.
        const int count = sliceCount();
        int k = 0;
        for (int i = count - 1; i >= 1; --i)
            if (o >= std::round (n * sliceStart (i)))
            {
                k = i;
                break;
            }
        u = std::round (n * sliceStart (k));
        end = k + 1 < count ? std::round (n * sliceStart (k + 1)) : n;
        // The knobs may be showing the step of a single slice. The other slices then take the
        // track's parameters, so a value locked to one step does not reshape the whole picture.
        if (knobSlice >= 0 && k != knobSlice)
            shape = shapeOf (attackParam, decayParam, sr);
        const double len = n * (sliceEnd (k) - sliceStart (k));
        const double fi = juce::jlimit (0.0, 1.0, (double) slices->fadeIn[k].load (relaxed));
        // The fade-out gets at most what the fade-in leaves, so the two cannot overlap: 0.7 and
        // 0.5 become 0.7 and 0.3.
        const double fo = juce::jlimit (0.0, 1.0 - fi, (double) slices->fadeOut[k].load (relaxed));
        const double m = fi * len, l = fo * len;
        const double p = o - n * sliceStart (k), r = n * sliceEnd (k) - o;
        // Both fades follow a square law, so halfway through the gain is 0.25; paintSlices draws
        // the same curve. Testing for zero length first avoids a division by zero.
        const double in = m <= 0.0 || p >= m ? 1.0 : p <= 0.0 ? 0.0 : (p / m) * (p / m);
        const double out = l <= 0.0 || r >= l ? 1.0 : r <= 0.0 ? 0.0 : (r / l) * (r / l);
        q = in * out;
    }
    if (o < u || o >= end || q <= 0.0)
        return 0.0f;

    double envelope = 1.0;
    if (ampEnv != nullptr && ampEnv->on.load (relaxed))
    {
        const int points = juce::jlimit (2, EnvelopeSettings::kMaxPoints, ampEnv->count.load (relaxed));
        // Envelope points are fractions of the source, so the display fraction is divided by
        // envScale: at a scale of 2, the middle of the buffer is 0.25 of the source.
        const double t = (j + 0.5) / cols / envScale;
        // Columns behind the last point find no segment and hold its value.
        envelope = ampEnv->y[points - 1].load (relaxed);
        for (int i = 1; i < points; ++i)
        {
            const double x1 = ampEnv->x[i].load (relaxed);
            if (t <= x1)
            {
                const double x0 = ampEnv->x[i - 1].load (relaxed);
                const double y0 = ampEnv->y[i - 1].load (relaxed), y1 = ampEnv->y[i].load (relaxed);
                // Two points at the same x make a step; taking y1 there avoids dividing by zero.
                envelope = x1 - x0 <= 0.0 ? y1 : y0 + (y1 - y0) * (t - x0) / (x1 - x0);
                break;
            }
        }
    }

    double d = 1.0;
    // Rises slowly at first: halfway through the attack the factor is (e^1.5 - 1) / (e^3 - 1),
    // about 0.18.
    if (shape.attackSamples > 0.0 && o - u < shape.attackSamples)
        d = (std::exp (3.0 * (o - u) / shape.attackSamples) - 1.0) / kExpMinusOne3;
    d *= juce::jmax (envelope, 0.0);
    if (shape.decaySamples > 0.0)
    {
        // The decay counts from the start of the range, so it already acts during the attack.
        // Below 0.0003, about 8 time constants in, the column counts as silent and gets no played
        // bar.
        const double v = std::exp (-(o - u) / shape.decaySamples);
        d = v < 0.0003 ? 0.0 : d * v;
    }
    if (! loopOn && 1.0 - shape.decayValue > 0.001 && end > u)
    {
        // Without a loop, a cosine closes the sound towards the end of its range, and it gets
        // longer as decay is turned down. At a decay of 0.5 it covers about 68 percent of the
        // range, is 0.5 at its middle and reaches 0 at the end.
        const double taper = (end - u) * juce::jmin (1.0, std::pow (1.0 - shape.decayValue, 0.55));
        if (taper > 0.0 && end - o < taper)
            d *= 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * juce::jmax (0.0, (end - o) / taper));
    }
    return (float) (q * d);
}

//==============================================================================
void SampleEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The states exclude one another by returning early, so something held over the view hides
    // even a problem message, and a flash hides a load problem.
    if (dropActive)
    {
        g.setColour (juce::Colour (0x99ffa000));
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 1.0f);
        const auto plain = OrvaneLookAndFeel::rubikFont (10.0f);
        auto italic = OrvaneLookAndFeel::s_rubikItalic != nullptr
                          ? juce::Font (OrvaneLookAndFeel::s_rubikItalic).withHeight (10.0f)
                          : plain.withStyle (plain.getStyleFlags() | juce::Font::italic);
        const juce::String lead ("DROP TO ADD TO ");
        // Both parts are measured so that the two fonts sit centred together as one line. The
        // extra pixel or two in the boxes leaves room for the last glyph.
        const float w1 = plain.getStringWidthFloat (lead), w2 = italic.getStringWidthFloat (dropTitle);
        const float x0 = (w - w1 - w2) * 0.5f;
        g.setColour (kAmber);
        g.setFont (plain);
        g.drawText (lead, juce::Rectangle<float> (x0, 0.0f, w1 + 1.0f, h), juce::Justification::centredLeft, false);
        g.setFont (italic);
        g.drawText (dropTitle, juce::Rectangle<float> (x0 + w1, 0.0f, w2 + 2.0f, h), juce::Justification::centredLeft,
                    false);
        return;
    }
    if (flash[0].isNotEmpty())
    {
        paintMessage (g, flash);
        return;
    }
    if (statusProblem)
    {
        paintMessage (g, status);
        return;
    }
    // An empty picture has to stop here too, since columnGain divides by the number of columns. A
    // load notice that is not a problem replaces the default text.
    if (buffer == nullptr || peakMins.empty())
    {
        g.setColour (juce::Colour (0x7adddddd));
        g.setFont (OrvaneLookAndFeel::rubikFont (10.0f));
        g.drawText (status[0].isNotEmpty() ? status[0] : juce::String ("NO SAMPLE"), getLocalBounds().toFloat(),
                    juce::Justification::centred, false);
        return;
    }
    g.reduceClipRegion (getLocalBounds());
    paintWaveform (g);
}

// lines must point to three strings, as flash and status do. The third may be shortened with an
// ellipsis, the first two are not.
void SampleEditor::paintMessage (juce::Graphics& g, const juce::String* lines)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (kProblemFill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (kProblemLine);
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 6.0f, 1.0f);
    // Centres a block of 68 px: at h = 128 it starts at 30, and the text boxes at 39, 58 and 75.
    const float t = (h - 68.0f) * 0.5f;
    g.setColour (kProblemTitle);
    g.setFont (OrvaneLookAndFeel::rubikFont (12.0f));
    g.drawText (lines[0], juce::Rectangle<float> (8.0f, t + 9.0f, w - 16.0f, 16.0f), juce::Justification::centred,
                false);
    g.setColour (kGrey);
    g.setFont (OrvaneLookAndFeel::rubikFont (10.0f));
    g.drawText (lines[1], juce::Rectangle<float> (8.0f, t + 28.0f, w - 16.0f, 14.0f), juce::Justification::centred,
                false);
    g.setColour (juce::Colour (0x9edddddd));
    g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
    g.drawText (lines[2], juce::Rectangle<float> (8.0f, t + 45.0f, w - 16.0f, 13.0f), juce::Justification::centred,
                true);
}

void SampleEditor::paintWaveform (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float s = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const float bandBottom = h - bottomBand();
    const float c = waveCentre();
    const float r = waveHalfHeight() - 1.0f;
    const int frames = playedFrames();
    // The fallback keeps the attack and decay lengths defined when the buffer carries no rate.
    const double sr = buffer->sampleRate > 0.0 ? buffer->sampleRate : 48000.0;
    const int cols = (int) peakMins.size();

    const auto barBase = kGrey.interpolatedWith (kTeal.interpolatedWith (kGrey, 0.12f), resynthShade);
    const auto loopZone = loopColour().interpolatedWith (kLight, 0.45f);

    // The played range in frames, counted from the displayed left edge.
    const int s0 = juce::jlimit (0, frames - 1, (int) std::floor (trimStart * (double) frames));
    // Must round exactly as columnGain does. If the two drift apart, a bar at a trim edge could
    // count as played and still get no gain, and would vanish.
    const int ceilEnd = (int) std::ceil (trimEnd * (double) frames);
    const int e0 = ceilEnd > s0 ? juce::jmin (ceilEnd, frames) : s0 + 1;
    const int playA = reversed ? frames - e0 : s0;
    const int playB = reversed ? frames - s0 : e0;

    // Layer 1: the slice highlight.
    float highlightFrom = -1.0f, highlightTo = -1.0f;
    juce::Colour highlight = kAmber;
    if (slices != nullptr)
    {
        const int n = sliceCount();
        // The main highlight is chosen by priority: focused slice, playing region, selected steps,
        // current slice, playhead. -1 means none was found and -2 that none is wanted; both fail
        // the test for drawing.
        int primary = -1;
        bool region = false;
        if (focusedSlice >= 0)
            primary = focusedSlice < n ? focusedSlice : -2;
        else if (playRegion.x >= 0.0f)
            region = true;
        else if (stepsSelected)
            primary = -2;
        else if (currentSlice >= 0 && currentSlice < n)
            primary = currentSlice;
        else if (playhead >= 0.0f && playhead <= 1.0f)
        {
            // The highlight trails the playhead by 64 frames: with 6400 frames, a playhead at
            // 0.255 looks up 0.245 and still shows the slice before a start at 0.25.
            const float at = juce::jmax (0.0f, playhead - 64.0f / (float) frames);
            primary = 0;
            for (int i = n - 1; i >= 1; --i)
                if (sliceStart (i) <= at)
                {
                    primary = i;
                    break;
                }
        }
        if (primary >= 0)
        {
            highlightFrom = sliceStart (primary);
            highlightTo = sliceEnd (primary);
            // lanes may be shorter than the slice list; without an entry the highlight stays
            // amber.
            if (primary < (int) lanes.size())
                highlight = OrvaneLookAndFeel::laneColour (lanes[(size_t) primary]);
        }
        else if (region)
        {
            highlightFrom = playRegion.x;
            highlightTo = playRegion.y;
        }

        // A slice under the pointer comes before one belonging to a hovered step. The fill is
        // skipped on the main slice, where the two would add up.
        const int secondary = hoverSlice >= 0 ? hoverSlice : hoverStepSlice;
        if (secondary >= 0 && secondary < n && secondary != primary)
        {
            g.setColour (stepsSelected ? withAlpha (kAmber, 0.2f) : withAlpha (kCream, 0.16f));
            const float x0 = xOf (sliceStart (secondary)), x1 = xOf (sliceEnd (secondary));
            g.fillRect (juce::Rectangle<float> (x0, kBandTop, x1 - x0, bandBottom - kBandTop));
        }
        if (highlightFrom >= 0.0f)
        {
            const float x0 = xOf (highlightFrom), x1 = xOf (highlightTo);
            g.setColour (highlight.withAlpha ((juce::uint8) 0x57));
            g.fillRect (juce::Rectangle<float> (x0, kBandTop, x1 - x0, bandBottom - kBandTop));
            g.setColour (highlight.withAlpha ((juce::uint8) 0xdf));
            g.fillRect (juce::Rectangle<float> (snap (juce::jmin (x0, x1), s), kBandTop, 1.0f, bandBottom - kBandTop));
            g.fillRect (
                juce::Rectangle<float> (snap (juce::jmax (x0, x1), s) - 1.0f, kBandTop, 1.0f, bandBottom - kBandTop));
        }
    }

    // The bars, each summarising the picture columns under it.
    const int bars = juce::jmax (1, (int) std::floor ((w - 12.0f) / kBarPitch));
    // Mirrors the lookup into the picture and nothing else. The gain is asked with the display
    // index because columnGain handles reversal itself; mirroring both would pair a bar with the
    // wrong gain.
    const auto columnOf = [&] (int j) { return reversed ? cols - 1 - j : j; };
    struct Bar
    {
        int j0, j1;
        float f0, f1;
    };
    const auto barAt = [&] (int i) -> Bar
    {
        const float f0 = viewStart + span * (float) i / (float) bars;
        const float f1 = viewStart + span * (float) (i + 1) / (float) bars;
        const int j0 = (int) std::floor (f0 * (float) cols);
        // j1 is exclusive, and a bar gets at least one column even when several bars share it.
        // With 1000 columns, 240 bars and a span of 0.1, bar 0 would end at floor (0.42) = 0 and
        // is widened to 1. Past the end of the sound the cap leaves the bar empty.
        const int j1 = juce::jmin (juce::jmax ((int) std::floor (f1 * (float) cols), j0 + 1), cols);
        return { j0, j1, f0, f1 };
    };
    // -1 marks a column not computed yet, which works because a gain is not negative. Columns
    // outside the visible window are not computed at all.
    std::vector<float> gains ((size_t) cols, -1.0f);
    const auto gainAt = [&] (int j)
    {
        auto& cached = gains[(size_t) j];
        if (cached < 0.0f)
            cached = columnGain (j, frames, sr);
        return cached;
    };

    // Layer 2: the resynthesis ghost, a soft shape of the sound's loudness behind the bars.
    if (resynthShade > 0.0f)
    {
        std::vector<juce::Point<float>> points;
        for (int i = 0; i < bars; ++i)
        {
            const auto bar = barAt (i);
            if (bar.f0 >= 1.0f)
                break;
            float gain = 0.0f;
            // A window that begins before the sound gives a negative j0, hence the lower limit of
            // 0.
            for (int j = juce::jmax (0, bar.j0); j < bar.j1; ++j)
                gain = juce::jmax (gain, gainAt (j));
            if (points.empty() && gain <= 0.0f)
                continue;
            points.push_back ({ 7.25f + kBarPitch * (float) i, gain });
        }
        // Trailing silence is cut, but one point after the last audible one stays so the shape can
        // close towards the centre: if index 9 is the last above 0.002, keep is 11 and index 10
        // remains if it exists.
        size_t keep = 0;
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].y > 0.002f)
                keep = i + 2;
        points.resize (juce::jmin (points.size(), juce::jmax ((size_t) 2, keep)));
        if (points.size() >= 2)
        {
            // The outline runs along the top from left to right and returns along the bottom. Its
            // height is the gain alone, without the peaks, so it shows the shaping rather than the
            // waveform.
            juce::Path ghost;
            ghost.startNewSubPath (points.front().x, c);
            for (const auto& p : points)
                ghost.lineTo (p.x, c - p.y * r);
            for (auto it = points.rbegin(); it != points.rend(); ++it)
                ghost.lineTo (it->x, c + it->y * r);
            ghost.closeSubPath();
            g.setColour (withAlpha (kCream, 0.16f * resynthShade));
            g.fillPath (ghost);
        }
    }

    // Layer 3: the bars.
    for (int i = 0; i < bars; ++i)
    {
        const auto bar = barAt (i);
        if (bar.f0 >= 1.0f)
            break;
        // The limits start crossed so that the first column sets both.
        float hi = -1.0f, lo = 1.0f, gain = 0.0f;
        bool outsidePlay = bar.j1 <= bar.j0;
        bool anyInside = false;
        for (int j = juce::jmax (0, bar.j0); j < bar.j1; ++j)
        {
            const int col = columnOf (j);
            // Inverted polarity draws the picture upside down.
            const float mn = phaseInverted ? -peakMaxs[(size_t) col] : peakMins[(size_t) col];
            // Negating swaps the two roles: a column from -0.2 to 0.9 becomes -0.9 to 0.2, so mn
            // stays the lower value.
            const float mx = phaseInverted ? -peakMins[(size_t) col] : peakMaxs[(size_t) col];
            hi = juce::jmax (hi, mx);
            lo = juce::jmin (lo, mn);
            gain = juce::jmax (gain, gainAt (j));
            // Judged at the middle of the column, as in columnGain. One played column is enough
            // for the whole bar to count as played.
            const double position = (j + 0.5) * frames / cols;
            anyInside = anyInside || (position >= playA && position < playB);
        }
        outsidePlay = outsidePlay || ! anyInside;
        lo = juce::jmin (lo, -kStub);
        hi = juce::jmax (hi, kStub);

        auto colour = barBase;
        if (loopOn)
        {
            const float u = (bar.f0 + bar.f1) * 0.5f / envScale;
            float weight = 0.0f;
            if (u >= loopStart && u < loopEnd)
                weight = 1.0f;
            else
            {
                // The tint ramps over half the crossfade on either side of the loop. For a loop
                // from 0.2 to 0.6 with a crossfade of 0.5, x is 0.1, and a bar at 0.15 gets half
                // the loop colour.
                const float x = (loopEnd - loopStart) * loopXfade * 0.5f;
                if (x > 0.0f && u < loopStart && u > loopStart - x)
                    weight = (u - (loopStart - x)) / x;
                else if (x > 0.0f && u >= loopEnd && u < loopEnd + x)
                    weight = 1.0f - (u - loopEnd) / x;
            }
            if (weight > 0.0f)
                colour = colour.interpolatedWith (loopZone, weight);
        }
        const float middle = (bar.f0 + bar.f1) * 0.5f;
        // Comes after the loop tint and replaces it, so a highlighted slice stays recognisable
        // inside a loop.
        if (highlightFrom >= 0.0f && middle >= highlightFrom && middle < highlightTo)
            colour = highlight.interpolatedWith (kLight, 0.35f);

        const float x = kBarLeft + kBarPitch * (float) i;
        const auto drawBar = [&] (float l, float u)
        {
            // y grows downwards, so the upper peak is subtracted. A very low bar is drawn as high
            // as it is wide and ends up as a dot.
            const float top = c - u * r, bottom = c - l * r;
            g.fillRoundedRectangle (x, top, kBarWidth, juce::jmax (bottom - top, kBarWidth), 0.7f);
        };
        // Outside the trim the full height remains as a faint trace of what is cut off. The played
        // bar is scaled by its gain and left out at zero.
        if (slices == nullptr && outsidePlay)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0x12));
            drawBar (lo, hi);
        }
        if (gain > 0.0f)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0xd1));
            drawBar (gain * lo, gain * hi);
        }
    }

    if (loopOn)
        paintLoop (g);
    if (slices != nullptr)
        paintSlices (g, s);

    // Layer 6: the playhead.
    if (playhead >= 0.0f && playhead <= 1.0f)
    {
        g.setColour (juce::Colour (0x59dddddd));
        g.fillRect (
            juce::Rectangle<float> (snap (xOf (reversed ? 1.0f - playhead : playhead), s), 3.0f, 1.0f / s, h - 6.0f));
    }

    // Layer 7: the trim grips.
    const auto accent = kCream.interpolatedWith (kAmber.withMultipliedBrightness (lockBreath), lockLit);
    if (slices == nullptr && drawerShade > 0.0f)
    {
        const float left = reversed ? 1.0f - trimEnd : trimStart;
        const float right = reversed ? 1.0f - trimStart : trimEnd;
        // The grips sit about 3 px outside the trimmed range and keep 4 px from the edges of the
        // view. At a scale of 1 and w = 612, trims at x = 6 and 606 put them at 4 and 607.
        const float xl = juce::jmax (4.0f, snap (xOf (left), s) - 3.0f) - 1.0f + 1.0f / s;
        const float xr = juce::jmin (w - 4.0f - 1.0f / s, snap (xOf (right), s) + 3.0f);
        for (int side = 0; side < 2; ++side)
        {
            // During a drag the dragged grip is fully lit and the other not at all, whatever the
            // hover glow says.
            const float activity = dragHandle >= 0 ? (dragHandle == side ? 1.0f : 0.0f) : handleGlow[side];
            const float height = (0.3f + 0.06f * activity) * h;
            const auto colour = withAlpha (accent.brighter (0.3f * activity), 0.75f * drawerShade);
            const float x = side == 0 ? xl : xr;
            g.setColour (colour);
            g.fillRect (juce::Rectangle<float> (x, (h - height) * 0.5f, 1.0f, height));
            // A line one physical pixel wide on the outer side thickens the grip as the lock
            // accent comes in.
            if (lockLit > 0.0f)
            {
                g.setColour (
                    colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (lockLit * colour.getAlpha()))));
                g.fillRect (juce::Rectangle<float> (side == 0 ? xl - 1.0f / s : xr + 1.0f, (h - height) * 0.5f,
                                                    1.0f / s, height));
            }
        }
    }

    paintEnvelope (g);
    paintBottomTexts (g);

    // Layer 10: the scroll bar.
    if (span < 0.999f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
        g.fillRoundedRectangle (6.0f, 0.0f, w - 12.0f, 2.0f, 1.0f);
        const bool active = scrollDragging || scrollHover;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (active ? 0x80 : 0x47)));
        // Uses the mapping that mouseDown reads back: at w = 612, a start of 0.25 and a span of
        // 0.5 give x = 156 and a width of 300. At strong zoom the thumb keeps 6 px so that it
        // stays visible.
        g.fillRoundedRectangle (6.0f + viewStart * (w - 12.0f), 0.0f, juce::jmax (6.0f, span * (w - 12.0f)),
                                active ? 3.0f : 2.0f, 1.0f);
    }
}

void SampleEditor::paintLoop (juce::Graphics& g)
{
    const float h = (float) getHeight();
    const float bandBottom = h - bottomBand();
    const float xs = xOf (loopStart * envScale), xe = xOf (loopEnd * envScale);
    float alpha = 0.34f;
    if (dragLoop == 2 || (dragLoop < 0 && hoverLoop == 2))
        alpha = 0.42f;
    // Full strength in the middle of the band and 60 percent at its top and bottom. The strength
    // is a parameter because the crossfade columns below need a gradient each.
    const auto gradient = [&] (float a)
    {
        juce::ColourGradient grad (withAlpha (loopColour(), 0.6f * a), 0.0f, kBandTop,
                                   withAlpha (loopColour(), 0.6f * a), 0.0f, bandBottom, false);
        grad.addColour (0.5, withAlpha (loopColour(), a));
        return grad;
    };
    if (xs < xe && alpha > 0.0f)
    {
        g.setGradientFill (gradient (alpha));
        g.fillRect (juce::Rectangle<float> (xs, kBandTop, xe - xs, bandBottom - kBandTop));
        // The crossfade is drawn in columns of 1 px. A zone from 100 to 300 with a crossfade of
        // 0.25 gives 25 of them per side: k = 0 lies at 75 and 324 with 2 percent of the strength,
        // k = 24 touches the zone with 98 percent.
        const int ramp = (int) std::ceil ((xe - xs) * loopXfade * 0.5f);
        for (int k = 0; k < ramp; ++k)
        {
            g.setGradientFill (gradient (((float) k + 0.5f) * alpha / (float) ramp));
            g.fillRect (juce::Rectangle<float> (xs - (float) ramp + (float) k, kBandTop, 1.0f, bandBottom - kBandTop));
            g.fillRect (
                juce::Rectangle<float> (xe + (float) ramp - (float) k - 1.0f, kBandTop, 1.0f, bandBottom - kBandTop));
        }
    }
    for (int marker = 0; marker < 2; ++marker)
    {
        const bool lit = dragLoop == marker || (dragLoop < 0 && hoverLoop == marker);
        const float v = lit ? 2.0f : 1.5f;
        g.setColour (lit ? kTeal.brighter (0.35f) : kTeal);
        // The markers are brackets whose feet point into the zone, on whole pixels. marker uses
        // the numbers of dragLoop and hoverLoop, 0 for the start and 1 for the end.
        const float m = (float) juce::roundToInt (marker == 0 ? xs : xe);
        if (marker == 0)
        {
            g.fillRect (juce::Rectangle<float> (m, bandBottom - 11.0f, v, 11.0f));
            g.fillRect (juce::Rectangle<float> (m, bandBottom - v, 6.0f, v));
        }
        else
        {
            g.fillRect (juce::Rectangle<float> (m - v, bandBottom - 11.0f, v, 11.0f));
            g.fillRect (juce::Rectangle<float> (m - 6.0f, bandBottom - v, 6.0f, v));
        }
    }
}

void SampleEditor::paintSlices (juce::Graphics& g, float s)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float bandBottom = h - bottomBand();
    const float c = waveCentre(), r = waveHalfHeight() - 1.0f;
    const int n = sliceCount();

    for (int i = 1; i < n; ++i)
    {
        // While a marker is dragged, hovering cannot light another one.
        const bool strong = dragMarker >= 0 ? dragMarker == i : hoverMarker == i;
        g.setColour (strong ? kCream : juce::Colour (0xbfe8d4a8));
        g.fillRect (juce::Rectangle<float> (snap (xOf (sliceStart (i)), s), kBandTop, strong ? 1.5f : 1.0f,
                                            bandBottom - kBandTop));
    }

    if (sensAmount > 0.01f)
    {
        g.setColour (withAlpha (kCream, 0.7f * sensAmount));
        // sensLine is a share of the bar height, mirrored about the centre: 0.5 puts the lines
        // halfway up and halfway down.
        g.fillRect (juce::Rectangle<float> (6.0f, (float) juce::roundToInt (c - r * sensLine) - 0.5f, w - 12.0f, 1.0f));
        g.fillRect (juce::Rectangle<float> (6.0f, (float) juce::roundToInt (c + r * sensLine) - 0.5f, w - 12.0f, 1.0f));
    }

    // Both lengths bound the loop, since lanes may hold fewer entries than there are slices. The
    // inset at either end leaves a gap between neighbouring strips.
    for (int k = 0; k < n && k < (int) lanes.size(); ++k)
    {
        const float x0 = xOf (sliceStart (k)) + 1.5f, x1 = xOf (sliceEnd (k)) - 1.0f;
        if (x1 <= x0 || x1 < 0.0f || x0 > w)
            continue;
        const bool current = k == currentSlice;
        const float height = current ? 3.0f : 2.0f;
        g.setColour (withAlpha (OrvaneLookAndFeel::laneColour (lanes[(size_t) k]), current ? 1.0f : 0.75f));
        g.fillRect (juce::Rectangle<float> (x0, bandBottom - height, x1 - x0, height));
    }

    // Fades: a darkened, hatched region under each curve, and its handle.
    const int active = dragFade >= 0 ? dragFade / 2 : hoverFade >= 0 ? hoverFade / 2 : hoverSlice;
    for (int k = 0; k < n; ++k)
    {
        const float xa = xOf (sliceStart (k)), xb = xOf (sliceEnd (k));
        if (xb < 0.0f || xa > w)
            continue;
        // Read once per slice, so that curve, region and handle agree even if the shared values
        // change during the paint.
        const float fades[2] = { slices->fadeIn[k].load (relaxed), slices->fadeOut[k].load (relaxed) };
        if (fades[0] <= 0.0f && fades[1] <= 0.0f && k != active)
            continue;
        for (int out = 0; out < 2; ++out)
        {
            const int index = 2 * k + out;
            const bool lit = dragFade >= 0 ? dragFade == index : hoverFade == index;
            const float boundary = out == 0 ? xa + (xb - xa) * fades[0] : xb - (xb - xa) * fades[1];
            const float edge = out == 0 ? xa : xb;
            if (fades[out] > 0.0f)
            {
                juce::Path curve;
                curve.startNewSubPath (boundary, kBandTop);
                for (int step = 1; step <= 32; ++step)
                {
                    // t runs from the inner end of the fade to the slice edge, and (1 - t)^2 is
                    // the gain left. At t = 0.5 that is 0.25, so the curve has dropped through 75
                    // percent of the band.
                    const float t = (float) step / 32.0f;
                    curve.lineTo (boundary + (edge - boundary) * t,
                                  kBandTop + (bandBottom - kBandTop) * (1.0f - (1.0f - t) * (1.0f - t)));
                }
                // Closed through the top corner at the slice edge, so the region covers what the
                // fade takes away.
                juce::Path region (curve);
                region.lineTo (edge, kBandTop);
                region.closeSubPath();
                g.setColour (juce::Colour (0x61000000));
                g.fillPath (region);
                {
                    // The narrowed clip is meant for the hatching alone; the saved state restores
                    // it at the end of the block, before the curve is stroked.
                    juce::Graphics::ScopedSaveState saved (g);
                    g.reduceClipRegion (region);
                    g.setColour (juce::Colour (0x1ae8d4a8));
                    const float rise = bandBottom - kBandTop;
                    // The lines lean by 45 degrees, so the first one starts a full band height
                    // further left. Without that the left part of the region would stay bare.
                    for (float x = juce::jmin (edge, boundary) - rise; x < juce::jmax (edge, boundary); x += 3.0f)
                        g.drawLine (x, bandBottom, x + rise, kBandTop, 1.0f / s);
                }
                g.setColour (lit ? kCream : juce::Colour (0xd9e8d4a8));
                g.strokePath (curve, juce::PathStrokeType (lit ? 1.5f : 1.2f));
            }
            if (fades[out] > 0.0f || k == active)
            {
                // The square hangs on the inner side of the boundary, so at a fade of 0 it still
                // lies in its own slice and not over the neighbour.
                const juce::Rectangle<float> handle (out == 0 ? boundary : boundary - 6.0f, kBandTop, 6.0f, 6.0f);
                g.setColour (lit ? juce::Colour (0xffedddbc) : withAlpha (kDark, k == active ? 1.0f : 0.6f));
                g.fillRect (handle);
                g.setColour (withAlpha (lit ? kCream.brighter (0.3f) : kCream, k == active ? 1.0f : 0.6f));
                g.drawRect (handle, 1.0f);
            }
        }
    }
}

void SampleEditor::paintEnvelope (juce::Graphics& g)
{
    auto* env = editEnv == 0 ? ampEnv : editEnv == 1 ? pitchEnv : nullptr;
    if (env == nullptr)
        return;
    const float w = (float) getWidth();
    const auto colour = editEnv == 1 ? kViolet : kCream;
    const int n = juce::jlimit (2, EnvelopeSettings::kMaxPoints, env->count.load (relaxed));
    std::vector<juce::Point<float>> points;
    for (int i = 0; i < n; ++i)
        points.push_back ({ xOf (env->x[i].load (relaxed) * envScale), envelopeY (editEnv, env->y[i].load (relaxed)) });
    const auto activeAt = [&] (int i) { return dragPoint >= 0 ? dragPoint == i : hoverPoint == i; };
    const auto radius = [&] (int i) { return activeAt (i) ? 3.5f : 2.5f; };

    if (editEnv == 1)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x24));
        g.fillRect (juce::Rectangle<float> (6.0f, waveCentre() - 0.5f, w - 12.0f, 1.0f));
    }
    juce::Path segments;
    for (int i = 1; i < n; ++i)
    {
        const auto a = points[(size_t) i - 1], b = points[(size_t) i];
        const float d = a.getDistanceFrom (b);
        // Segments run from ring to ring, and rings that touch get none. This also rules out
        // dividing by a distance of zero, as two radii add up to at least 5 px.
        if (radius (i - 1) + radius (i) >= d)
            continue;
        const auto along = (b - a) / d;
        segments.startNewSubPath (a + along * radius (i - 1));
        segments.lineTo (b - along * radius (i));
    }
    g.setColour (colour);
    g.strokePath (segments, juce::PathStrokeType (1.4f));
    for (int i = 0; i < n; ++i)
    {
        const float rad = radius (i);
        const auto p = points[(size_t) i];
        g.setColour (activeAt (i) ? colour.brighter (0.3f) : kDark);
        g.fillEllipse (p.x - rad, p.y - rad, 2.0f * rad, 2.0f * rad);
        g.setColour (activeAt (i) ? colour.brighter (0.3f) : colour);
        g.drawEllipse (p.x - rad, p.y - rad, 2.0f * rad, 2.0f * rad, 1.2f);
    }
    const int shown = dragPoint >= 0 ? dragPoint : hoverPoint;
    if (shown >= 0 && shown < n)
    {
        const float y = env->y[shown].load (relaxed);
        juce::String text;
        if (editEnv == 1)
        {
            // y is a share of 24 semitones, shown to the nearest half: 0.26 gives 6.24 and reads
            // +6.0 st.
            const float v = std::round (y * 24.0f * 2.0f) / 2.0f;
            text = (v > 0.0f ? "+" : "") + juce::String (v, 1) + " st";
        }
        else
        {
            text = juce::String (juce::roundToInt (y * 100.0f)) + "%";
        }
        const auto p = points[(size_t) shown];
        float left = p.x - 22.0f;
        // The 44 px label is centred on the point but stays 2 px inside the view. If its top would
        // rise above 16 it flips below the point: at p.y = 30 the top would be 12, so it goes to
        // 37.
        left = left < 2.0f ? 2.0f : juce::jmin (left, w - 46.0f);
        const float top = p.y - 18.0f < 16.0f ? p.y + 7.0f : p.y - 18.0f;
        g.setColour (kGrey);
        g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
        g.drawText (text, juce::Rectangle<float> (left, top, 44.0f, 11.0f), juce::Justification::centred, false);
    }
    // Set by a double-click that found the list full; a later press clears it.
    if (pointsFull)
    {
        g.setColour (juce::Colour (0xc7dddddd));
        g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
        g.drawText (juce::String (EnvelopeSettings::kMaxPoints) + " POINTS MAX",
                    juce::Rectangle<float> (0.0f, 2.0f, w, 11.0f), juce::Justification::centred, false);
    }
}

void SampleEditor::paintBottomTexts (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto font = OrvaneLookAndFeel::rubikFont (9.0f);
    g.setFont (font);
    const int frames = playedFrames();
    const double sr = buffer->sampleRate > 0.0 ? buffer->sampleRate : 48000.0;

    if (slices != nullptr)
    {
        // The slice texts take 12 px from h - 15, which fits the 16 px band of the expanded view
        // but not the 12 px one.
        if (! expanded)
            return;
        const float y0 = h - 15.0f;
        const int n = sliceCount();
        const int shown = hoverSlice >= 0 ? hoverSlice : currentSlice;
        const auto cream = juce::Colour (0xd9e8d4a8);
        float textRight;
        if (shown >= 0 && shown < n)
        {
            float x = 12.0f;
            if (shown < (int) lanes.size())
            {
                g.setColour (OrvaneLookAndFeel::laneColour (lanes[(size_t) shown]));
                g.fillRoundedRectangle (12.0f, y0 + 3.0f, 6.0f, 6.0f, 1.0f);
                x = 23.0f;
            }
            // The slice's share of the played length as time: 96000 frames at 48000 Hz, from 0.25
            // to 0.5, give 500 ms.
            const double ms = frames * (double) (sliceEnd (shown) - sliceStart (shown)) * 1000.0 / sr;
            juce::String text = "SLICE " + juce::String (shown + 1) +
                                juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + timeLabel (ms).toUpperCase();
            if (shown == currentSlice && hoverSlice < 0)
                text << juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 PICKED"));
            g.setColour (cream);
            g.drawText (text, juce::Rectangle<float> (x, y0, 0.6f * w, 12.0f), juce::Justification::centredLeft, false);
            textRight = 0.0f;
        }
        else
        {
            const juce::String hint ("Drag a slice onto a step, or select a step and pick a slice.");
            g.setColour (cream);
            g.drawText (hint, juce::Rectangle<float> (12.0f, y0, w - 18.0f, 12.0f), juce::Justification::centredLeft,
                        false);
            textRight = font.getStringWidthFloat (hint) + 28.0f;
        }
        const juce::String summary = juce::String (n) + juce::String (juce::CharPointer_UTF8 (" SLICES \xc2\xb7 ")) +
                                     timeLabel (frames * 1000.0 / sr).toUpperCase();
        // A textRight of 0 switches the overlap test off. After the hint, which starts at 12 and
        // is given a gap of 16 px, the summary appears if it still fits before its right margin.
        if (textRight <= 0.0f || w - 12.0f > textRight + font.getStringWidthFloat (summary))
        {
            g.setColour (juce::Colour (0x66e8d4a8));
            g.drawText (summary, juce::Rectangle<float> (w * 0.5f, y0, w * 0.5f - 12.0f, 12.0f),
                        juce::Justification::centredRight, false);
        }
        return;
    }

    if (drawerShade <= 0.0f)
        return;
    const auto accent = kCream.interpolatedWith (kAmber.withMultipliedBrightness (lockBreath), lockLit);
    const float leftEdge = reversed ? 1.0f - trimEnd : trimStart;
    const float rightEdge = reversed ? 1.0f - trimStart : trimEnd;
    // A time carries its name while its handle is dragged, or hovered when no drag is running.
    const auto named = [&] (int side) { return dragHandle >= 0 ? dragHandle == side : hoverHandle == side; };
    // Times count from the displayed left edge, so a reversed sound with trimEnd at 0.75 shows a
    // quarter of its length here.
    const juce::String leftText = (named (0) ? "START " : "") + timeLabel (frames * (double) leftEdge * 1000.0 / sr);
    const juce::String rightText = (named (1) ? "END " : "") + timeLabel (frames * (double) rightEdge * 1000.0 / sr);
    const float wl = font.getStringWidthFloat (leftText) + 1.0f, wr = font.getStringWidthFloat (rightText) + 1.0f;
    const float xl = xOf (leftEdge), xr = xOf (rightEdge);
    float left = xl + 4.0f, right = xr - 4.0f - wr;
    // The times sit inside the range unless they would come closer than 4 px. With edges at 100
    // and 150 and texts 40 px wide, 148 exceeds 106, so they move outside to 56 and 154, the right
    // one if the view is at least 194 px wide. Each side moves on its own.
    if (xl + 4.0f + wl + 4.0f > xr - 4.0f - wr)
    {
        if (xl - 4.0f - wl >= 0.0f)
            left = xl - 4.0f - wl;
        if (w >= xr + 4.0f + wr)
            right = xr + 4.0f;
    }
    // Pushes a text that still sticks out back into the view.
    const auto place = [&] (float x, float width) { return x < 0.0f ? 0.0f : juce::jmin (x, w - width); };
    for (int side = 0; side < 2; ++side)
    {
        g.setColour (withAlpha (accent.brighter (dragHandle == side ? 0.3f : 0.0f), 0.75f * drawerShade));
        const float width = side == 0 ? wl : wr;
        g.drawText (side == 0 ? leftText : rightText,
                    juce::Rectangle<float> (place (side == 0 ? left : right, width), h - 13.0f, width, 11.0f),
                    juce::Justification::centredLeft, false);
    }
}
