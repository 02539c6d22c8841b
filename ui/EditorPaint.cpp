/*
 * Two cached images at device resolution carry the work, so that an ordinary repaint mostly copies
 * pixels. paint collects what the panel painters read into a list, redraws the backdrop when that
 * list, the size or the scale differs, and then lets paintBezel add the rim where the clip reaches
 * it. A value a panel painter starts to read has to join that list, or the panel keeps its old
 * look. The painters work in design units, which designTransform stretches to the window; the
 * display scale comes on top.
 */
#include "ui/PluginEditor.h"
#include <array>
#include <cmath>
#include "BinaryData.h"

// What lies behind the controls: the window's dark gradient with a faint metal texture and, in design space, the
// raised frame under the selected tab, the sample screen with the envelope toggle's tab, the knob row's panel,
// the mode screen that widens into the drawer as it opens, and last the glass bezel along the outline.

namespace
{
// Row outlines of the mode picker, top to bottom, and the modes that light them.
struct PickerRow
{
    // Offsets from the picker's top in design units.
    float top, height;
    juce::uint32 lit, unlit;
};
// The array index is the row that rowOfMode returns, which is not the mode number: EFFECTS is mode
// 1 but row 2. The lit and unlit colours of a row differ only in alpha, 0xe6 against 0x59.
const PickerRow kPickerRows[] = {
    { 6.5f, 14.0f, 0xe6e4d7ba, 0x59e4d7ba },  // SAMPLE
    { 28.5f, 16.0f, 0xe63aaebf, 0x593aaebf }, // RESYNTHESIS
    { 52.5f, 16.0f, 0xe6ffa000, 0x59ffa000 }, // EFFECTS
    { 76.5f, 13.0f, 0xe6ff3d5a, 0x59ff3d5a }, // MASTER
};
constexpr juce::uint32 kDivider = 0x63e4d7ba; // the picker's cream at alpha 0x63
constexpr juce::uint32 kCream = 0xffe4d7ba;   // 0xffe8d4a8 a third of the way to the text's grey
// paintFrame's levelAt repeats the blue values of these two colours, 0x16 = 22 and 0x0d = 13, so a
// new gradient needs new numbers there.
constexpr juce::uint32 kBackgroundTop = 0xff131416, kBackgroundBottom = 0xff0b0b0d;
constexpr float kMetalOpacity = 0.2f;

// The raised frame under the selected tab and the knob row's panel: three soft shadow rings outside, an outline
// and a highlight fading towards the bottom.
constexpr float kFrameRadius = 11.0f;
struct ShadowRing
{
    float grow, rise; // outwards on the sides and below, and upwards
    juce::uint32 colour;
};
// Each ring starts at the frame's edge, so close to it the three lie on top of each other and the
// shadow is darkest there.
constexpr ShadowRing kShadowRings[] = { { 4.0f, 2.0f, 0x0d000000 },
                                        { 2.5f, 1.0f, 0x17000000 },
                                        { 1.2f, 0.4f, 0x29000000 } };
constexpr float kBezelBand = 3.0f;    // the rim's band and its lines lie this far in from the edge,
constexpr float kBezelCorner = 16.0f; // but for the corners' radius

constexpr juce::uint32 kOutline = 0x99000000, kHighlightTop = 0x21ffffff, kHighlightBottom = 0x05ffffff;
constexpr juce::uint32 kSheen = 0x09ffffff, kPanelSheen = 0x08ffffff;
// Absolute design positions: paintSeparators takes only the vertical extent from the panel it is
// given.
constexpr float kSeparatorXs[] = { 160.0f, 302.0f, 390.0f };

// Both ends share x = 0, so colour varies with height alone. Beyond y0 and y1 the end colours
// continue, which lets a sheen that fades to nothing be filled over a whole panel.
juce::ColourGradient vertical (juce::Colour from, float y0, juce::Colour to, float y1)
{
    return { from, 0.0f, y0, to, 0.0f, y1, false };
}

// Modes 0, 1, 2, 3 give rows 0, 2, 1, 3; numbers outside that range fall to the first or last row.
int rowOfMode (int mode)
{
    if (mode <= 0)
        return 0;
    if (mode >= 3)
        return 3;
    return mode == 2 ? 1 : 2;
}
} // namespace

std::array<juce::Rectangle<float>, 8> KelvoEditor::rimBandParts()
{
    const float edge = kBezelBand + 1.0f, corner = kBezelCorner + 1.0f;
    const float dw = (float) kDesignWidth, dh = (float) kDesignHeight;
    return { { { 0.0f, 0.0f, dw, edge },
               { 0.0f, dh - edge, dw, edge },
               { 0.0f, 0.0f, edge, dh },
               { dw - edge, 0.0f, edge, dh },
               { 0.0f, 0.0f, corner, corner },
               { dw - corner, 0.0f, corner, corner },
               { 0.0f, dh - corner, corner, corner },
               { dw - corner, dh - corner, corner, corner } } };
}

void KelvoEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The factor takes in the display's scale, so the cached images match device pixels: a width
    // of 300 at 1.5 needs 450.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pixelWidth = juce::roundToInt (w * scale), pixelHeight = juce::roundToInt (h * scale);

    // The panels drawn over the gradient read these, and nothing else: the backdrop holds them drawn, and is
    // drawn again only when one moves (a tab selected, the drawer sliding, the layout). Repaints of controls
    // and of the rim then copy pixels instead of filling and stroking the panels' paths each time.
    const juce::Rectangle<float> areas[] = { trackPanel,
                                             sequencerPanel,
                                             knobRowPanel,
                                             knobPanelRight,
                                             pickerArea,
                                             sendsPanel,
                                             sampleEditor.getBounds().toFloat(),
                                             envToggle.getBounds().toFloat() };
    // Flags and indices are stored as floats so that a single array comparison covers everything.
    // The tab's position is held rather than the track number, since the frame's corners and gap
    // depend on the position.
    decltype (backdropInputs) inputs { kelvo() != nullptr ? (float) InstrumentTabs::positionOf (selectedTrack()) : 0.0f,
                                       (float) tabs.getX(),
                                       drawerAmount,
                                       drawerContentHeight(),
                                       (float) modePicker.current,
                                       sliceKnobRow ? 1.0f : 0.0f,
                                       envToggle.isVisible() ? 1.0f : 0.0f,
                                       envToggle.enabled[0] ? 1.0f : 0.0f,
                                       envToggle.enabled[1] ? 1.0f : 0.0f,
                                       envToggle.getAlpha() };
    // Eight areas of four values and ten single ones make 42. A new entry must change the array's
    // size and, if it is a single value, both tens.
    static_assert (std::size (areas) * 4 + 10 == std::tuple_size_v<decltype (backdropInputs)>);
    auto next = inputs.begin() + 10;
    for (const auto& a : areas)
        for (const float v : { a.getX(), a.getY(), a.getWidth(), a.getHeight() })
            *next++ = v;

    // The comparison is exact, so the smallest movement redraws the backdrop. A window without
    // pixels is skipped.
    if (pixelWidth > 0 && pixelHeight > 0 &&
        (backdrop.getWidth() != pixelWidth || backdrop.getHeight() != pixelHeight || backdropScale != scale ||
         backdropInputs != inputs))
    {
        backdrop = juce::Image (juce::Image::RGB, pixelWidth, pixelHeight, false);
        backdropScale = scale;
        backdropInputs = inputs;
        juce::Graphics b (backdrop);
        // Window units come first because the gradient and the texture span the window; the design
        // transform is added further down, for the panels only.
        b.addTransform (juce::AffineTransform::scale (scale));
        {
            const juce::Graphics::ScopedSaveState texture (b);
            b.setGradientFill (juce::ColourGradient (juce::Colour (kBackgroundTop), 0.0f, 0.0f,
                                                     juce::Colour (kBackgroundBottom), 0.0f, h, false));
            b.fillAll();

            // The metal texture covers the window, centred and cropped on one side.
            const auto metal = juce::ImageCache::getFromMemory (BinaryData::large_metal_jpg,
                                                                BinaryData::large_metal_jpgSize);
            b.setOpacity (kMetalOpacity);
            // An image that failed to load has no size, and the ratios below would divide by zero.
            if (metal.getWidth() > 0 && metal.getHeight() > 0)
            {
                const float iw = (float) metal.getWidth(), ih = (float) metal.getHeight();
                // The larger ratio makes the image cover both directions. A 1000 by 1000 image in
                // an 800 by 600 window is scaled by 0.8 to 800 by 800 and shifted up by 100.
                const float fit = juce::jmax (w / iw, h / ih);
                b.drawImageTransformed (metal, juce::AffineTransform::scale (fit).translated ((w - iw * fit) / 2.0f,
                                                                                              (h - ih * fit) / 2.0f));
            }
            else
            {
                b.drawImageAt (metal, 0, 0);
            }
        }
        // From here on coordinates go from design units to window units to pixels. Later panels
        // paint over earlier ones, so the order of these calls matters.
        b.addTransform (designTransform());
        paintFrame (b);
        paintSampleScreen (b);
        paintKnobRowPanel (b);
        paintModeScreen (b);
        if (! sliceKnobRow)
            paintSeparators (b, knobPanelRight);
    }
    // Dividing the scale out again puts one image pixel on one device pixel.
    if (backdrop.isValid())
        g.drawImageTransformed (backdrop, juce::AffineTransform::scale (1.0f / backdropScale));

    // The rim is drawn only where the areas to draw reach it. They are asked of the clip in window pixels,
    // where it is exact (under the design's scale it answers for its bounding box).
    const auto toWindow = designTransform();
    const auto touches = [&] (juce::Rectangle<float> designArea)
    { return g.clipRegionIntersects (designArea.transformedBy (toWindow).getSmallestIntegerContainer().expanded (1)); };
    // The search stops asking once one part is touched, and a repaint inside the window's middle
    // leaves the rim out.
    bool rim = false;
    for (const auto& part : rimBandParts())
        rim = rim || touches (part);
    if (rim)
        paintBezel (g);
}

// Width and height scale separately, so a window of other proportions stretches the design instead
// of leaving margins.
juce::AffineTransform KelvoEditor::designTransform() const
{
    return juce::AffineTransform::scale ((float) getWidth() / (float) kDesignWidth,
                                         (float) getHeight() / (float) kDesignHeight);
}

void KelvoEditor::paintFrame (juce::Graphics& g)
{
    // The frame's top corner under the first or the last tab is square, joining the selected tab.
    const int position = kelvo() != nullptr ? InstrumentTabs::positionOf (selectedTrack()) : 0;
    // Position 0 squares the top left corner and 7, the last of eight tabs, the top right; without
    // a processor the first tab is assumed.
    const bool curveTopLeft = position >= 1, curveTopRight = position != 7;
    const float bottom = sequencerPanel.getBottom();
    // The frame reaches from the track panel's top to the sequencer panel's bottom. If the bottom
    // lies above the top, it collapses to zero height.
    const juce::Rectangle<float> f (trackPanel.getX(), juce::jmin (trackPanel.getY(), bottom), trackPanel.getWidth(),
                                    juce::jmax (bottom - trackPanel.getY(), 0.0f));
    const auto rounded = [=] (juce::Rectangle<float> r, float radius)
    {
        juce::Path path;
        path.addRoundedRectangle (r.getX(), r.getY(), juce::jmax (r.getWidth(), 0.0f), juce::jmax (r.getHeight(), 0.0f),
                                  radius, radius, curveTopLeft, curveTopRight, true, true);
        return path;
    };
    paintShadowRings (g, f, [&] (juce::Rectangle<float> r, float radius) { return rounded (r, radius); });

    // Levelling: white over the darker bottom brings it to the top's brightness, so the inside is one shade.
    const auto body = rounded (f, kFrameRadius);
    // The backdrop's brightness at a design height, from 22 at the top to 13 at the bottom.
    const auto levelAt = [] (float y) { return 22.0f - 9.0f * y / (float) kDesignHeight; };
    const float top = levelAt (f.getY()), low = levelAt (f.getBottom());
    // White at alpha x over brightness low gives low + x * (255 - low), solved here for top. With
    // top 20 and low 14 that is 6 / 241, or alpha 6 of 255, which lifts 14 to about 19.7.
    const auto endAlpha = (juce::uint8) juce::roundToInt (255.0f *
                                                          juce::jlimit (0.0f, 1.0f, (top - low) / (255.0f - low)));
    // The cast selects withAlpha's 0 to 255 overload; a plain int would be ambiguous between that
    // and the float one.
    g.setGradientFill (vertical (juce::Colours::white.withAlpha ((juce::uint8) 0), f.getY(),
                                 juce::Colours::white.withAlpha (endAlpha), f.getBottom()));
    g.fillPath (body);
    // The sheen fades out over 60 percent of the height but at most 60 units: 48 for a height of
    // 80, 60 for 200.
    g.setGradientFill (vertical (juce::Colour (kSheen), f.getY(), juce::Colour (kSheen).withAlpha ((juce::uint8) 0),
                                 f.getY() + juce::jmin (0.6f * f.getHeight(), 60.0f)));
    g.fillPath (body);

    // The selected tab opens into the frame: its outline leaves a gap under the tab's position.
    const juce::Graphics::ScopedSaveState gap (g);
    // The tab strip is 588 units wide, 73.5 per tab, so edges fall at 0, 74, 147, 221 and so on.
    const auto edge = [] (int p) { return (int) std::round (588.0 * p / 8.0); }; // halves away from zero
    const int a = edge (position), b = edge (position + 1);
    // One unit is left at each side: tab 1 spans 74 to 147 and opens from 75 to 146. The excluded
    // strip, from 2 above the frame's top to 1 below, takes in both lines that paintOutline draws.
    const int xa = tabs.getX() + a + 1, xb = tabs.getX() + juce::jmax (a, b) - 1;
    if (xb > xa)
        g.excludeClipRegion ({ xa, juce::roundToInt (f.getY()) - 2, xb - xa, 3 });
    paintOutline (g, f, [&] (juce::Rectangle<float> r, float radius) { return rounded (r, radius); });
}

void KelvoEditor::paintShadowRings (juce::Graphics& g, juce::Rectangle<float> f,
                                    const std::function<juce::Path (juce::Rectangle<float>, float)>& shape)
{
    for (const auto& ring : kShadowRings)
    {
        // The first ring reaches 4 units out at the sides and 2 above. Its height grows by 8 in
        // all, so it reaches 6 below, which makes the shadow fall downwards.
        auto path = shape ({ f.getX() - ring.grow, f.getY() - ring.rise, f.getWidth() + 2.0f * ring.grow,
                             f.getHeight() + 2.0f * ring.grow },
                           kFrameRadius + ring.grow);
        path.addPath (shape (f, kFrameRadius));
        // With the even-odd rule the inner shape cuts a hole, so only the ring is filled and the
        // panel's inside is not darkened.
        path.setUsingNonZeroWinding (false);
        g.setColour (juce::Colour (ring.colour));
        g.fillPath (path);
    }
}

// Draws two lines one unit wide that meet at the panel's edge, the dark one outside and the
// highlight inside. Each path is moved half a unit because a stroke is centred on it, and the
// radius changes by the same amount to keep the corners concentric.
void KelvoEditor::paintOutline (juce::Graphics& g, juce::Rectangle<float> f,
                                const std::function<juce::Path (juce::Rectangle<float>, float)>& shape)
{
    g.setColour (juce::Colour (kOutline));
    g.strokePath (shape (f.expanded (0.5f), kFrameRadius + 0.5f), juce::PathStrokeType (1.0f));
    g.setGradientFill (
        vertical (juce::Colour (kHighlightTop), f.getY(), juce::Colour (kHighlightBottom), f.getBottom()));
    g.strokePath (shape (f.reduced (0.5f), kFrameRadius - 0.5f), juce::PathStrokeType (1.0f));
}

void KelvoEditor::paintSampleScreen (juce::Graphics& g)
{
    const auto e = sampleEditor.getBounds().toFloat();
    // The screen starts at x = 10, left of the sample editor, so that the column of squares lies
    // on it too. With layoutMode's numbers it is 472 wide when the drawer is closed and 272 when
    // open.
    const juce::Rectangle<float> a (10.0f, e.getY(), juce::jmax (e.getRight() - 10.0f, 0.0f), e.getHeight());
    const bool tab = envToggle.isVisible();
    // Without the toggle an empty rectangle at the screen's bottom right stands in, so the bottom
    // taken from it below is the screen's own.
    const auto b = tab ? envToggle.getBounds().toFloat()
                       : juce::Rectangle<float> (a.getRight(), a.getBottom(), 0.0f, 0.0f);

    // The screen's outline, inset by i: with the envelope toggle, one outline with a tab hanging below at B.
    const auto screen = [&] (float i)
    {
        juce::Path path;
        // The corner radius shrinks with the inset, 8.5 at the edge and 6 at 2.5, which keeps the
        // nested outlines parallel.
        const float c = 8.5f - i;
        if (! tab)
        {
            path.addRoundedRectangle (a.reduced (i), c);
            return path;
        }
        const float l = a.getX() + i, t = a.getY() + i, r = a.getRight() - i, bt = a.getBottom() - i;
        const float tb = b.getBottom() - i, tl = b.getX() + i, d = 5.5f - i;
        // Clockwise from the top left. The right side runs straight down into the tab, because
        // layoutMode sets the toggle flush with the sample area's right edge; on the tab's left
        // the path climbs back to the screen's bottom with a square corner.
        path.startNewSubPath (l + c, t);
        path.lineTo (r - c, t);
        path.quadraticTo (r, t, r, t + c);
        path.lineTo (r, tb - d);
        path.quadraticTo (r, tb, r - d, tb);
        path.lineTo (tl + d, tb);
        path.quadraticTo (tl, tb, tl, tb - d);
        path.lineTo (tl, bt);
        path.lineTo (l + c, bt);
        path.quadraticTo (l, bt, l, bt - c);
        path.lineTo (l, t + c);
        path.quadraticTo (l, t, l + c, t);
        path.closeSubPath();
        return path;
    };
    const auto highlight = screen (2.5f);
    OrvaneLookAndFeel::drawScreen (
        g, screen (0.0f), screen (0.5f),
        { a.getX(), juce::jmin (a.getY(), b.getBottom()), a.getWidth(), juce::jmax (b.getBottom() - a.getY(), 0.0f) },
        &highlight);
    if (! tab)
        return;

    // The middle is a whole number of units from the tab's left, 35 for a width of 70.
    const float mid = b.getX() + std::round (b.getWidth() / 2.0f), ab = a.getBottom();
    if (envToggle.enabled[0] || envToggle.enabled[1])
    {
        const juce::Graphics::ScopedSaveState tint (g);
        // Clipping to the outline inset by 3 keeps the tint off the border lines and inside the
        // tab's round corners.
        g.reduceClipRegion (screen (3.0f));
        g.setColour (juce::Colour (kCream).withAlpha (
            (juce::uint8) juce::jmin (255, juce::roundToInt (255.0f * envToggle.getAlpha()))));
        // The halves stop half a unit short of the middle, leaving a one unit gap for the vertical
        // divider.
        if (envToggle.enabled[0])
            g.fillRect (juce::Rectangle<float> (b.getX(), ab - 2.0f, mid - 0.5f - b.getX(), b.getBottom() - ab + 2.0f));
        if (envToggle.enabled[1])
            g.fillRect (
                juce::Rectangle<float> (mid + 0.5f, ab - 2.0f, b.getRight() - mid - 0.5f, b.getBottom() - ab + 2.0f));
    }
    g.setColour (juce::Colour (kDivider));
    g.fillRect (juce::Rectangle<float> (b.getX() + 3.0f, ab - 3.0f, a.getRight() - 3.0f - (b.getX() + 3.0f), 1.0f));
    // Starts where the horizontal line ends, since the translucent colour would look stronger
    // where the two overlap. With a height of 16 it ends 3 units above the tab's bottom.
    g.fillRect (juce::Rectangle<float> (mid - 0.5f, ab - 2.0f, 1.0f, b.getHeight() - 1.0f));
}

void KelvoEditor::paintKnobRowPanel (juce::Graphics& g)
{
    const auto k = knobRowPanel;
    // The radius is ignored because insetShape brings its own corners; the parameter is there to
    // fit the shape callback of paintShadowRings and paintOutline.
    const auto shape = [] (juce::Rectangle<float> r, float)
    {
        juce::Path path;
        OrvaneLookAndFeel::insetShape (path, r);
        return path;
    };
    paintShadowRings (g, k, shape);
    g.setGradientFill (vertical (juce::Colour (kPanelSheen), k.getY(),
                                 juce::Colour (kPanelSheen).withAlpha ((juce::uint8) 0),
                                 k.getY() + juce::jmin (0.6f * k.getHeight(), 60.0f)));
    g.fillPath (shape (k, 0.0f));
    paintOutline (g, k, shape);
}

void KelvoEditor::paintSeparators (juce::Graphics& g, juce::Rectangle<float> q)
{
    // Between REV and HP, LP and SHUFFLE, SHUFFLE and PAN.
    for (float x : kSeparatorXs)
    {
        // Both ends are transparent and the middle peaks at alpha 0x1a, about a tenth, so the line
        // fades out towards either end. The gradient covers the same span as the filled line, 10
        // units in from the panel's top and bottom.
        juce::ColourGradient fade (juce::Colours::white.withAlpha ((juce::uint8) 0), x + 0.5f, q.getY() + 10.0f,
                                   juce::Colours::white.withAlpha ((juce::uint8) 0), x + 0.5f, q.getBottom() - 10.0f,
                                   false);
        fade.addColour (0.5, juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.setGradientFill (fade);
        g.fillRect (juce::Rectangle<float> (x, q.getY() + 10.0f, 1.0f, q.getHeight() - 20.0f));
    }
}

void KelvoEditor::paintBezel (juce::Graphics& g)
{
    // The glass is computed at the first paint that reaches the rim, not when the editor is built.
    if (! bezelReady)
    {
        bezel.computeField (0.0);
        bezel.shade();
        bezelReady = true;
    }
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pixelWidth = juce::roundToInt ((float) getWidth() * scale);
    const int pixelHeight = juce::roundToInt ((float) getHeight() * scale);
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return;
    // A changed shadeCount means the glass was shaded anew, so the rim is rendered again even at
    // the same size.
    if (rimImage.getWidth() != pixelWidth || rimImage.getHeight() != pixelHeight || rimScale != scale ||
        rimShade != bezel.shadeCount)
        renderRim (scale, pixelWidth, pixelHeight);

    const juce::Graphics::ScopedSaveState band (g);
    // rimBand is filled by renderRim, so it must have run before. The clip spares blending the
    // transparent middle of a window-sized image.
    g.reduceClipRegion (rimBand);
    g.drawImageTransformed (rimImage, juce::AffineTransform::scale (1.0f / rimScale));
}

// A new size or scale rebuilds the images, the band lists and the hairlines; a new shade alone
// redraws just the glass and lays the kept hairlines over it.
void KelvoEditor::renderRim (float scale, int pixelWidth, int pixelHeight)
{
    const auto toPixels = designTransform().scaled (scale);
    // Has to be worked out before rimScale and rimImage are replaced below.
    const bool resized = rimImage.getWidth() != pixelWidth || rimImage.getHeight() != pixelHeight || rimScale != scale;
    if (resized)
    {
        rimScale = scale;
        rimImage = juce::Image (juce::Image::ARGB, pixelWidth, pixelHeight, true);
        rimLines = juce::Image (juce::Image::ARGB, pixelWidth, pixelHeight, true);

        // The band is kept twice, in window units for paintBezel's clip and in pixels for clearing
        // and drawing here. Rounding outwards and adding a unit keeps antialiased edges inside it.
        rimBand.clear();
        rimBandPixels.clear();
        for (const auto& part : rimBandParts())
        {
            const auto area = part.transformedBy (designTransform()).getSmallestIntegerContainer().expanded (1);
            rimBand.add (area.getIntersection (getLocalBounds()));
            rimBandPixels.add (
                (area.toFloat() * scale).getSmallestIntegerContainer().getIntersection (rimImage.getBounds()));
        }

        // Three hairlines along the outline, one device pixel each: they never change.
        juce::Graphics lines (rimLines);
        lines.addTransform (toPixels);
        // One device pixel in design units. At two pixels per unit px is 0.5 and the lines are
        // placed at 0.25, 1.75 and 2.25, so the light and the dark one meet at the glass ring's
        // inner edge.
        const float px = 1.0f / juce::jmax (lines.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
        GlassBezel::line (lines, px / 2.0f, juce::Colour (0x38ffffff), px);
        GlassBezel::line (lines, 2.0f - px / 2.0f, juce::Colour (0x29ffffff), px);
        GlassBezel::line (lines, 2.0f + px / 2.0f, juce::Colour (0xd9000000), px);
    }
    rimShade = bezel.shadeCount;

    // The glass and lines are blended onto what is there, so old pixels would show through and
    // build up without this.
    for (const auto& area : rimBandPixels)
        rimImage.clear (area);
    juce::Graphics g (rimImage);
    g.reduceClipRegion (rimBandPixels);
    {
        // The glass, resampled to the window's pixels once per shade and clipped to the ring inside the outline.
        const juce::Graphics::ScopedSaveState glass (g);
        g.addTransform (toPixels);
        juce::Path clip;
        clip.addRoundedRectangle (0.0f, 0.0f, (float) kDesignWidth, (float) kDesignHeight, 16.0f);
        clip.addRoundedRectangle (2.0f, 2.0f, (float) kDesignWidth - 4.0f, (float) kDesignHeight - 4.0f, 14.0f);
        // Even-odd filling leaves the ring between the two outlines, 2 units wide; radii 16 and 14
        // share their centres.
        clip.setUsingNonZeroWinding (false);
        g.reduceClipRegion (clip);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const auto& image = bezel.image;
        if (image.getWidth() > 0 && image.getHeight() > 0)
            g.drawImageTransformed (image,
                                    juce::AffineTransform::scale ((float) kDesignWidth / (float) image.getWidth(),
                                                                  (float) kDesignHeight / (float) image.getHeight()));
    }
    // Drawn after the glass state is restored: rimLines is already in pixels, so it must not pass
    // through the design transform, and it has to lie over the glass.
    g.drawImageAt (rimLines, 0, 0);
}

void KelvoEditor::paintModeScreen (juce::Graphics& g)
{
    const auto& p = pickerArea;
    const float a = drawerAmount;
    // The drawer's left edge, 200 units right of its open place when closed. The 200 must equal
    // kDrawerSlide in the layout, or the outline would part from the sliding content.
    const float split = sendsPanel.getX() + 200.0f * (1.0f - a);
    const float pickerHeight = p.getHeight();
    // The same easing as the drawer's clip in layoutMode. A picker of 96 and a content of 186 give
    // 141 at half open; a shorter content leaves the picker's height.
    const float openHeight = juce::jmax (pickerHeight + (drawerContentHeight() - pickerHeight) * a, pickerHeight);
    const float pickerBottom = p.getY() + pickerHeight, drawerBottom = p.getY() + openHeight;

    const auto clip = OrvaneLookAndFeel::modeShapePath (split, p, pickerBottom, drawerBottom, 2.5f);
    const auto outer = OrvaneLookAndFeel::modeShapePath (split, p, pickerBottom, drawerBottom, 0.0f);
    const auto inner = OrvaneLookAndFeel::modeShapePath (split, p, pickerBottom, drawerBottom, 0.5f);
    const float left = juce::jmin (p.getX() - 5.0f, split);
    OrvaneLookAndFeel::drawScreen (g, outer, inner,
                                   { left, p.getY(), p.getRight() - left, juce::jmax (openHeight, 96.0f) }, &clip);

    // The lit row follows the picker's current mode, which is among the backdrop's inputs, so a
    // change of mode redraws it.
    const int litRow = rowOfMode (modePicker.current);
    for (int row = 0; row < 4; ++row)
    {
        const auto& r = kPickerRows[row];
        g.setColour (juce::Colour (row == litRow ? r.lit : r.unlit));
        g.drawRoundedRectangle (p.getX() + 1.5f, p.getY() + r.top, p.getWidth() - 8.0f, r.height, 2.0f, 1.0f);
    }
    g.setColour (juce::Colour (kDivider));
    // Dividers at 24, 48 and 72 fall between the four rows; the first outline ends at 20.5 and the
    // second starts at 28.5.
    for (int k = 1; k <= 3; ++k)
        g.fillRect (juce::Rectangle<float> (p.getX() - 2.0f, p.getY() + 24.0f * (float) k, p.getWidth() - 1.0f, 1.0f));
    // The line between drawer and picker appears only once the drawer's edge has passed the
    // picker's left side by more than 5.5 units.
    if (p.getX() - 5.5f > split)
        g.fillRect (juce::Rectangle<float> (p.getX() - 3.0f, p.getY() + 3.0f, 1.0f, 90.0f));
}
