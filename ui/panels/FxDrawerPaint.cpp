/*
 * Draws one page of the drawer per call, loading the selected track's values afresh and writing
 * none of them back. paint() sets the clip, the graph ink and the font, then chooses the page by
 * number. DELAY and REVERB finish with rows of figures from paintValueRow, while DRIVE places its
 * own labels and EQ has none. Highlights depend on two keys: hot, the hovered part while nothing
 * is dragged, and dragKey, the part being dragged. Both hold hit-test keys, so a part lights up
 * only if it is compared with the key the hit test gives it.
 */
#include "ui/panels/FxDrawer.h"
#include <cmath>

#include "processor/PluginProcessor.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/panels/BoxGraphics.h"

// The drawer's four pages, drawn from the selected track's effect records and EQ locks in the amber graph ink.
// The drawer reveals its content from the top as it opens.

namespace
{
using boxgfx::ink;
using boxgfx::text;
using boxgfx::wholeNumber;
using boxgfx::withAlphaFactor;
using Palette = OrvaneLookAndFeel::Palette;

constexpr float kEchoSpanMs = 2000.0f; // the echo box shows two seconds
// An echo below this level, 1 %, is not drawn, which also bounds the echo loop when the feedback
// is low.
constexpr float kLeastEcho = 0.01f;

juce::Colour argb (juce::uint32 c) { return juce::Colour (c); }

// The cast selects the withAlpha overload that takes 0..255; the float overload expects 0..1.
void plate (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x08));
    g.fillRoundedRectangle (area, 4.0f);
}

// A bar two pixels wide on the left edge, which is time zero in both the echo box and the
// pre-delay box.
void dryHit (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (ink (0x66));
    g.fillRect (area.getX(), area.getY(), 2.0f, area.getHeight());
}

} // namespace

void FxDrawer::paint (juce::Graphics& g)
{
    if (processor == nullptr)
        return;
    // Has to be a named local: the ink is needed until the page painters below have run, and a
    // temporary would end with its own statement.
    const boxgfx::ScopedGraphInk amber { juce::Colour (Palette::amber) };
    // Rounded up so that a partly revealed pixel row still shows: at 0.3 open, 25.8 px becomes 26.
    // The pages can then draw at full height without knowing how far the drawer is open.
    g.reduceClipRegion (0, 0, getWidth(), (int) std::ceil (openAmount * kContentHeight));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    g.fillRect (12.0f, 0.0f, (float) getWidth() - 24.0f, 1.0f);
    g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));

    // During a drag no other part lights up under the pointer; the dragged one is found through
    // dragKey instead.
    const int hot = dragKey == -1 ? hover : -1;
    switch (page)
    {
        case 0:
            paintDelay (g, hot);
            break;
        case 1:
            paintReverb (g, hot);
            break;
        case 2:
            paintDrive (g, hot);
            break;
        case 3:
            paintEq (g, hot);
            break;
        default:
            break;
    }
}

// Writes up to two figures in a 12 px row that starts 4 px below the area, so an area ending at y
// 62 gets its row at y 66. An empty string leaves its side blank, and such a side passes -1 as its
// key.
void FxDrawer::paintValueRow (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& left, int leftKey,
                              const juce::String& right, int rightKey, int hot)
{
    const juce::Rectangle<float> row (area.getX(), area.getBottom() + 4.0f, area.getWidth(), 12.0f);
    const auto colour = [this, hot] (int key)
    {
        // The test against -1 is needed because hot and dragKey are both -1 when idle, and a side
        // without a key would otherwise match them and light up.
        const bool lit = key != -1 && (key == hot || key == dragKey);
        return argb (lit ? Palette::cream : 0xcce8d4a8);
    };
    if (left.isNotEmpty())
        text (g, left, row, colour (leftKey));
    if (right.isNotEmpty())
        text (g, right, row, colour (rightKey), juce::Justification::centredRight);
}

//==============================================================================
void FxDrawer::paintDelay (juce::Graphics& g, int hot)
{
    const auto& delay = processor->effects.delayFx[track()];
    const bool synced = delay.sync.load();
    // A synced delay keeps its length in beats, so it is turned into milliseconds at the current
    // tempo: half a beat at 120 BPM is 60000 / 120 * 0.5 = 250 ms. The drawing and the figure
    // below it both use this result.
    const float time = synced ? 60000.0f / tempo() * delay.beats.load() : delay.timeMs.load();
    const float fb = delay.feedback.load();

    text (g, "DLY/FBK", { delayArea.getX(), 4.0f, 46.0f, 13.0f }, argb (Palette::textBright));
    text (g, "BANDPASS", { toneArea.getX(), 4.0f, 60.0f, 13.0f }, argb (Palette::textBright));
    if (synced)
        text (g, kDivisions[divisionOf (delay.beats.load())].name, syncArea, argb (Palette::textBright),
              juce::Justification::centredRight);
    else
        text (g, "SYNC", syncArea, argb (hot == kSyncWord ? 0xdbdddddd : 0x73dddddd),
              juce::Justification::centredRight);

    const auto a = delayArea;
    plate (g, a.expanded (2.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    for (const float quarter : { 0.25f, 0.5f, 0.75f }) // 500 ms apart
        g.fillRect (a.getX() + a.getWidth() * quarter, a.getY(), 1.0f, a.getHeight());
    dryHit (g, a);

    // Each echo a triangle as high as its level, up to two seconds and down to 1 %.
    if (time <= kEchoSpanMs && fb >= kLeastEcho)
    {
        const bool boxHot = hot == kEchoBox || dragKey == kEchoBox;
        float amplitude = fb;
        // Echo k stands at k times the delay and has the feedback's k-th power as its level. With
        // 250 ms and 50 % the first stands 10 px into the 80 px box at half height, and the loop
        // ends after six, because the seventh would be at 0.8 %, below the limit.
        for (int k = 1; (float) k * time <= kEchoSpanMs && amplitude >= kLeastEcho; ++k, amplitude *= fb)
        {
            const float px = a.getX() + a.getWidth() * (float) k * time / kEchoSpanMs;
            // Only the first echo brightens when the box is hovered or dragged; the others fade
            // with their level, from 0.70 at full level towards 0.25.
            const float alpha = k == 1 && boxHot ? 0.95f : 0.45f * amplitude + 0.25f;
            juce::Path echo;
            echo.addTriangle (px - 3.5f, a.getBottom(), px + 3.5f, a.getBottom(), px,
                              a.getBottom() - a.getHeight() * amplitude);
            g.setColour (withAlphaFactor (boxgfx::graphInkRef(), alpha));
            g.fillPath (echo);
        }
    }

    boxgfx::paintToneGraph (g, toneArea, delay.hp.load(), delay.lp.load(), hot, dragKey, false);
    // Set again after the graph, so that the rows below do not depend on the font it leaves
    // behind.
    g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
    paintValueRow (g, delayArea, wholeNumber (time) + " ms", kTimeText, wholeNumber (fb * 100.0f) + "%", kFeedbackText,
                   hot);
    paintValueRow (g, toneArea, boxgfx::hzText (delay.hp.load()), kLowText, boxgfx::hzText (delay.lp.load()), kHighText,
                   hot);
}

void FxDrawer::paintReverb (juce::Graphics& g, int hot)
{
    const auto& reverb = processor->effects.reverbFx[track()];
    const float pre = reverb.preDelayMs.load();
    // The clamp keeps a negative size out of the fractional power below, which would give NaN, and
    // keeps the circle's radius within its range.
    const float size = juce::jlimit (0.0f, 1.0f, reverb.size.load());

    text (g, "PRE-DELAY", { preDelayArea.getX(), 4.0f, 60.0f, 13.0f }, argb (Palette::textBright));
    text (g, "SIZE", { sizeArea.getRight() - 40.0f, 4.0f, 40.0f, 13.0f }, argb (Palette::textBright),
          juce::Justification::centredRight);
    text (g, "BANDPASS", { toneArea.getX(), 4.0f, 60.0f, 13.0f }, argb (Palette::textBright));

    // The pre-delay: the dry hit, then the tail from its onset.
    {
        const auto a = preDelayArea;
        const bool boxHot = hot == kPreDelayBox || dragKey == kPreDelayBox;
        plate (g, a.expanded (2.0f));
        dryHit (g, a);
        const float x = a.getX(), y = a.getY(), w = a.getWidth(), h = a.getHeight();
        // The onset keeps 2 px clear of either side, leaving 34 px of the 38 px box for 0..250 ms:
        // a pre-delay of 125 ms lands 19 px from the left edge.
        const float onset = x + 2.0f + (w - 4.0f) * pre / kMaxPreDelayMs;
        juce::Path tail;
        tail.startNewSubPath (onset, y + h);
        // Plotted one pixel at a time, the tail starts at 70 % of the height and falls to 1/e of
        // that every 0.45 box widths, about 17 px. Its last part is cut off at the right edge, so
        // a late onset shows a shorter tail.
        for (float px = onset; px <= x + w; px += 1.0f)
            tail.lineTo (px, y + h - 0.7f * h * std::exp (-(px - onset) / (0.45f * w)));
        tail.lineTo (x + w, y + h);
        tail.closeSubPath();
        g.setColour (ink (boxHot ? 0x38 : 0x1f));
        g.fillPath (tail);
        g.setColour (ink (boxHot ? 0xf2 : 0x8c));
        // The bar has the tail's starting height and is centred on the onset, so it marks the same
        // moment as the fill's left edge.
        g.fillRect (onset - 1.0f, y + h - 0.7f * h, 2.0f, 0.7f * h);
    }

    // The size: a room that grows towards the box's corners.
    {
        const auto a = sizeArea;
        const bool boxHot = hot == kSizeBox || dragKey == kSizeBox;
        const auto plateArea = a.expanded (2.0f);
        plate (g, plateArea);
        const float diagonal = std::hypot (plateArea.getWidth(), plateArea.getHeight());
        // The radius runs from 2.5 px at size 0 to half the plate's diagonal, about 30.6 px, at
        // size 1, where the circle reaches the corners and covers the plate. The power of 1.5
        // slows the growth at small sizes: 0.25 gives about 6 px.
        const float radius = 2.5f + (diagonal / 2.0f - 2.5f) * std::pow (size, 1.5f);
        const auto circle = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (a.getCentre());
        // Restores the clip at the end of this block; without it the band-pass graph and the
        // figures drawn later would be cut to the size box.
        juce::Graphics::ScopedSaveState clipped (g);
        juce::Path rounded;
        rounded.addRoundedRectangle (plateArea, 4.0f);
        g.reduceClipRegion (rounded);
        g.setColour (ink (boxHot ? 0x3d : 0x24));
        g.fillEllipse (circle);
        g.setColour (ink (boxHot ? 0xf2 : 0x8c));
        g.drawEllipse (circle, 1.2f);
    }

    boxgfx::paintToneGraph (g, toneArea, reverb.hp.load(), reverb.lp.load(), hot, dragKey, true);
    g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
    // An exponential scale for the figure: size 0 gives 0.086 s, shown as 0.1 s, size 0.5 about
    // 0.7 s and size 1 about 6.0 s.
    const float decaySeconds = 0.086f * std::pow (70.0f, size);
    paintValueRow (g, preDelayArea, wholeNumber (pre) + " ms", kPreDelayText, {}, -1, hot);
    paintValueRow (g, sizeArea, {}, -1, juce::String (decaySeconds, 1) + " s", kSizeText, hot);
    paintValueRow (g, toneArea, boxgfx::hzText (reverb.hp.load()), kLowText, boxgfx::hzText (reverb.lp.load()),
                   kHighText, hot);
}

void FxDrawer::paintDrive (juce::Graphics& g, int hot)
{
    const int t = track();
    const auto& drive = processor->effects.driveFx[t];
    const float tone = drive.tone.load(), width = drive.width.load(), sc = drive.sidechain.load();
    // Unlike hot alone, this stays true for the part being dragged, as hot is -1 for the length of
    // a drag.
    const auto isHot = [this, hot] (int key) { return hot == key || dragKey == key; };

    text (g, "DRIVE TONE", { 12.0f, 4.0f, 68.0f, 13.0f }, argb (Palette::textBright));
    text (g, "TRACK WIDTH", { 84.0f, 4.0f, 80.0f, 13.0f }, argb (Palette::textBright));

    // Width: two circles that part as the image widens; the part above 1 counts double.
    plate (g, { 82.0f, 16.0f, 68.0f, 48.0f });
    // At width 0 the circles coincide and at 1 their centres are 15 px apart. At 1.5 the spread is
    // 2, which puts the centres 30 px apart, so the 30 px circles just touch.
    const float spread = width <= 1.0f ? width : 1.0f + 2.0f * (width - 1.0f);
    g.setColour (ink (isHot (kWidthCell) ? 0xd9 : 0x8c));
    for (const float side : { -1.0f, 1.0f })
        g.drawEllipse (juce::Rectangle<float> (30.0f, 30.0f).withCentre ({ 116.0f + side * 7.5f * spread, 40.0f }),
                       1.0f);

    // Tone: the drive's tilt filter on a 64 px axis from x 12.
    plate (g, { 10.0f, 16.0f, 68.0f, 48.0f });
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    // These are 100 Hz, 1 kHz and 10 kHz on the logarithmic axis used by the curve below: 100 Hz
    // is log10 (5) / 3 of the 64 px, or 14.91 px from x 12. They must move if the axis changes.
    for (const float x : { 26.91f, 48.24f, 69.58f })
        g.fillRect (x, 18.0f, 1.0f, 44.0f);
    // A short tick around x 44, the middle of the axis.
    g.fillRect (43.5f, 20.0f, 1.0f, 4.0f);
    // Only one corner moves at a time. A positive tone raises the low corner from 20 Hz towards
    // 600 Hz, which thins the bass; a negative one lowers the high corner from 20 kHz towards 1.5
    // kHz. At +0.5 the low corner is about 110 Hz.
    const float lowCorner = tone > 0.0f ? 20.0f * std::pow (30.0f, tone) : 20.0f;
    const float highCorner = tone < 0.0f ? 20000.0f * std::pow (0.075f, -tone) : 20000.0f;
    juce::Path curve, fill;
    for (int i = 0; i <= 64; ++i)
    {
        const float f = 20.0f * std::pow (1000.0f, (float) i / 64.0f);
        // Each factor is 3 dB down at its corner and falls by about 9 dB per octave beyond it.
        // Even at tone 0 the curve therefore dips by 3 dB at its two ends, where the corners rest.
        const float magnitude = 1.0f / std::sqrt (1.0f + std::pow (lowCorner / f, 3.0f)) /
                                std::sqrt (1.0f + std::pow (f / highCorner, 3.0f));
        const float level = 20.0f * std::log10 (juce::jmax (magnitude, 1.0e-4f));
        // 0 dB lies at y 21 and -12 dB or less at y 65, so a level of -3 dB is drawn at y 32.
        const juce::Point<float> p (12.0f + (float) i, 21.0f + 44.0f * juce::jlimit (0.0f, 1.0f, level / -12.0f));
        if (i == 0)
        {
            curve.startNewSubPath (p);
            fill.startNewSubPath (p);
        }
        else
        {
            curve.lineTo (p);
            fill.lineTo (p);
        }
    }
    fill.lineTo (76.0f, 62.0f);
    fill.lineTo (12.0f, 62.0f);
    fill.closeSubPath();
    const bool toneHot = isHot (kToneCell);
    g.setColour (ink (toneHot ? 0x29 : 0x1a));
    g.fillPath (fill);
    g.setColour (ink (toneHot ? 0xbf : 0x80));
    g.strokePath (curve, juce::PathStrokeType (1.2f));
    // The hint is hidden while the tone is dragged, so it does not flash up as the value passes
    // the centre. DARK and BRIGHT use the same 0.005 margin, and neither is lit where the hint may
    // show.
    if (std::abs (tone) < 0.005f && dragKey != kToneCell)
    {
        // At the centre, two chevrons say the tone goes both ways.
        juce::Path hint;
        hint.startNewSubPath (38.0f, 39.25f);
        hint.lineTo (35.5f, 42.0f);
        hint.lineTo (38.0f, 44.75f);
        hint.startNewSubPath (50.0f, 39.25f);
        hint.lineTo (52.5f, 42.0f);
        hint.lineTo (50.0f, 44.75f);
        g.setColour (argb (toneHot ? 0xe6dddddd : 0x9edddddd));
        g.strokePath (hint, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    const juce::Rectangle<float> ends (12.0f, 66.0f, 64.0f, 12.0f);
    text (g, "DARK", ends, argb (tone < -0.005f ? 0xcce8d4a8 : 0x59dddddd));
    text (g, "BRIGHT", ends, argb (tone > 0.005f ? 0xcce8d4a8 : 0x59dddddd), juce::Justification::centredRight);

    // Sidechain: ducking under the kick; the kick itself is the key.
    const bool keyTrack = t == 0;
    // Track 0 is the key and has no amount of its own to change, so its cell never lights up.
    const bool scHot = ! keyTrack && isHot (kSidechainCell);
    text (g, "SC", { 156.0f, 4.0f, 30.0f, 13.0f }, argb (keyTrack ? 0x59ececec : Palette::textBright));
    plate (g, { 154.0f, 16.0f, 28.0f, 48.0f });
    const juce::Rectangle<float> valueArea (150.0f, 66.0f, 36.0f, 12.0f);
    // The bar grows upwards from y 62 over 44 px: 50 % is 22 px high with its top at y 40. The
    // return keeps the OFF label from being written over the percentage.
    if (! keyTrack && sc > 0.0f)
    {
        g.setColour (ink (scHot ? 0xd9 : 0x8c));
        g.fillRoundedRectangle (156.0f, 62.0f - 44.0f * sc, 24.0f, 44.0f * sc, 2.0f);
        text (g, wholeNumber (sc * 100.0f) + "%", valueArea,
              withAlphaFactor (argb (Palette::cream), scHot ? 1.0f : 0.8f), juce::Justification::centred);
        return;
    }
    if (! keyTrack)
    {
        g.setColour (ink (scHot ? 0x99 : 0x59));
        // At zero a thin line marks the base from which the bar would rise; the key track gets
        // only its label.
        g.fillRect (156.0f, 61.0f, 24.0f, 1.0f);
    }
    text (g, keyTrack ? "KEY" : "OFF", valueArea, argb (0x59dddddd), juce::Justification::centred);
}

void FxDrawer::paintEq (juce::Graphics& g, int hot)
{
    const int t = track();
    const float fade = 1.0f - 0.65f * eqOffFade; // a switched-off EQ shows at 35 %
    text (g, "EQ", { graphArea.getX(), 4.0f, 40.0f, 13.0f }, withAlphaFactor (argb (Palette::textBright), fade));

    const bool anySelected = selection() != 0;
    const int step = primaryStep();
    EqSettings shown;
    bool locked[4] = {};
    // Step -1 applies no locks, so without a selection the graph shows the track's own EQ. With
    // one, it shows the EQ as the primary step's locks make it, and locked says which handles they
    // move.
    eqAtStep (shown, t, anySelected ? step : -1, locked);
    boxgfx::paintEqGraph (g, shown, graphArea, hot, dragKey, fade, 12.0f,
                          analyzer.visible ? &analyzer.columns : nullptr);

    const auto lockInk = withAlphaFactor (boxgfx::graphInkRef(), 0.9f * fade);
    // Stays set for both loops below; the dots of the playing step rely on it too.
    g.setColour (lockInk);
    // A handle the focused step locks is drawn solid.
    for (const auto& ball : boxgfx::eqBalls (shown, graphArea, 12.0f))
        if (locked[ball.key])
        {
            const float r = ball.key == hot || ball.key == dragKey ? 3.5f : 2.5f;
            g.fillEllipse (ball.x - r, ball.y - r, 2.0f * r, 2.0f * r);
        }
    // Without a selection, the locks of the step now playing show as dots.
    if (! anySelected && step >= 0)
    {
        // The dots stand where the playing step's locks put the handles, over a graph that still
        // shows the unlocked EQ, so the distance between them is the change the step makes.
        EqSettings playing;
        bool playingLocked[4] = {};
        eqAtStep (playing, t, step, playingLocked);
        for (const auto& ball : boxgfx::eqBalls (playing, graphArea, 12.0f))
            if (playingLocked[ball.key])
                g.fillEllipse (ball.x - 1.6f, ball.y - 1.6f, 3.2f, 3.2f);
    }
}
