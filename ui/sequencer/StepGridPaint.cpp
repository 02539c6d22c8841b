/*
 * Draws the whole step grid from StepGrid's current state and changes none of it. StepGrid::paint
 * takes one Frame of cell measures and colours, then hands it with a shared ShapeBatch to one
 * helper per layer. A helper adds shapes to the batch by colour and flushes before the next layer
 * starts, so the order of the flushes, not of the adds, decides what lies on top. Each helper
 * leaves the batch empty for the next one. Slice mode with the pan lane closed takes its own route
 * through the lane rows; the other modes share the cell route.
 */
#include "ui/sequencer/StepGrid.h"
#include "ui/OrvaneLookAndFeel.h"
#include <algorithm>
#include <cmath>

// The grid's paint, back to front: nudge arrows, header bars, cells (step bars, the pan lane or the slice lanes),
// gated steps and labels, the gate handle, the length handle, the note lane and the tip cards.

namespace
{
using Palette = OrvaneLookAndFeel::Palette;
using juce::Colour;
using juce::Rectangle;

// Cells of steps 5-8, 13-16, ... are tinted, the others darkened; past the pattern length both dim further.
constexpr float kGroupTintMix = 0.35f;
constexpr float kGroupBrightness = 0.3125f, kGroupBrightnessPast = 0.2577319f;
constexpr juce::uint8 kGroupTintAlpha = 0x62, kGroupTintAlphaPast = 0x28;
constexpr juce::uint8 kGroupDarkAlpha = 0x9e, kGroupDarkAlphaPast = 0x40;
constexpr juce::uint32 kScreen = 0xff141414; // the screen behind the grid, for flattened colours
constexpr juce::uint32 kBarIdle = 0xc7dddddd, kPanBarIdle = 0xb2dddddd;
constexpr juce::uint32 kNudgeArrows = 0xe6ffa000, kNudgedAccent = 0xffff3d5a;
constexpr juce::uint32 kOffSelected = 0x1fffa000, kOffSelectedOutline = 0x80ffa000;
constexpr juce::uint32 kDarkNumber = 0xcc141414, kDarkLabel = 0xc7141414, kLightLabel = 0x8cdddddd;
constexpr juce::uint32 kNoteReadout = 0xd9e8d4a8;
// The two limits meet at 100 ms: 100 * 0.07 = 7 pixels. A larger nudge is drawn no further out.
constexpr float kNudgePixelsPerMs = 0.07f, kLargestNudge = 7.0f;
constexpr float kBarGap = 1.5f;
constexpr float kShortestBar = 6.0f, kShortestLaneBar = 4.0f;
constexpr float kFontHeight = 9.0f;
constexpr float kKnobSweep = juce::MathConstants<float>::pi * 0.75f; // +-24 semitones
constexpr float kGateBreathSeconds = 1.2f;
constexpr float kNoteLaneDraws = 0.02f;
// Lane blocks of selected steps lighten towards white; slice numbers on a dim block lighten further.
constexpr float kSelectedLighten = 0.6896551f, kNumberLighten = 0.71428573f, kPlayingMix = 0.55f;

// Moves each channel towards white and leaves alpha alone. keep is the share of the distance to
// white that remains: 1 changes nothing, 0 gives white. With kSelectedLighten a channel of 155
// becomes 255 - 100 * 0.69 = 186.
Colour lighten (Colour c, float keep)
{
    const auto channel = [keep] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * keep); };
    return Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

// A colour composited onto the grid's screen, opaque.
Colour flattened (Colour c)
{
    const int a = c.getAlpha();
    // The 20 is 0x14, the value of every channel of kScreen, so the two must change together. A
    // black cell at kGroupDarkAlpha (158) gives 20 * 97 / 256 = 7.6, floored to 7; at alpha 255
    // the channel stays as it is.
    const auto channel = [a] (int v) { return (juce::uint8) std::floor (v + (20 - v) * (255 - a) / 256.0f); };
    return Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()));
}

Colour alpha (juce::uint32 rgb, float amount) { return OrvaneLookAndFeel::withAlphaAmount (Colour (rgb), amount); }

// What one paint needs of the grid, computed once.
struct Frame
{
    // Held by reference, so a Frame must not outlive the paint call that made it. The measures
    // beside it are copies taken in the constructor.
    const StepGrid& grid;
    float e, z, r, h;
    Colour groupTint, groupTintPast;

    explicit Frame (const StepGrid& g)
            : grid (g), e (g.cellWidth()), z (g.cellHeight()), r (g.laneRowHeight()), h ((float) g.getHeight())
    {
        // The same blend as barTint in paintHeaders, so the headers and the tinted cells share one
        // hue.
        const auto tint = Colour (Palette::cream).interpolatedWith (Colour (Palette::text), kGroupTintMix);
        groupTint = tint.withMultipliedBrightness (kGroupBrightness).withAlpha (kGroupTintAlpha);
        groupTintPast = tint.withMultipliedBrightness (kGroupBrightnessPast).withAlpha (kGroupTintAlphaPast);
    }

    float x (int step) const { return grid.stepLeft (step); }
    // Cell width less a margin of 2 pixels on each side. It stops at zero, and ShapeBatch then
    // drops the resulting empty rectangles.
    float inner() const { return std::max (e - 4.0f, 0.0f); }
    // Tests the upper end only: a step of -1 passes. Callers that may hold a negative step must
    // test for that themselves, as paintHeaders does with playStep.
    bool inPattern (int step) const { return step < grid.patternLength; }
    bool playing (int step) const { return step == grid.playStep; }

    Colour group (int step) const
    {
        const bool past = ! inPattern (step);
        // Steps count from 0 here, so bit 2 is set for 4-7, 12-15 and so on: step 5 (binary 101)
        // is tinted, step 8 (1000) is not.
        if ((step & 4) != 0)
            return past ? groupTintPast : groupTint;
        return juce::Colours::black.withAlpha (past ? kGroupDarkAlphaPast : kGroupDarkAlpha);
    }
    // Horizontal shift in pixels, negative for a negative nudge: 50 ms gives 3.5, while 200 ms
    // would give 14 and is held at 7. Bars and their labels add the same shift so that they stay
    // together.
    float nudge (int step) const
    {
        return juce::jlimit (-kLargestNudge, kLargestNudge, grid.nudgeMs[step] * kNudgePixelsPerMs);
    }
    // The playing colour wins over the selection, so a selected step loses its amber for as long
    // as it plays.
    Colour bar (int step) const
    {
        if (playing (step))
            return Colour (Palette::textBright);
        return Colour (grid.isSelected (step) ? Palette::amber : kBarIdle);
    }
    // Right edge of the last cell the gate covers, less the same 2 pixel margin an ungated bar
    // keeps. The nudge is left out; callers add it to the left edge, which moves the bar without
    // changing its width.
    float gatedRight (int step) const { return x (grid.lastCoveredStep (step)) + e - 2.0f; }
};

void fill (juce::Graphics& g, Colour c, Rectangle<float> area, float corner)
{
    g.setColour (c);
    g.fillRoundedRectangle (area, corner);
}

// The shapes of one layer, gathered by colour and filled with one path per colour: a path fill costs about the
// same for one shape as for many, and a layer's shapes never overlap, so the picture is the same. Only shapes
// that lie side by side go into one batch; overlapping layers are flushed in turn.
class ShapeBatch
{
public:
    void add (Colour c, Rectangle<float> area, float corner)
    {
        // Skipping these here means callers can pass sizes that came out as zero or negative in
        // very narrow cells, and hidden colours, without checking first.
        if (area.isEmpty() || c.getAlpha() == 0)
            return;
        pathFor (c).addRoundedRectangle (area, corner);
    }
    void addRect (Colour c, Rectangle<float> area)
    {
        if (! area.isEmpty() && c.getAlpha() != 0)
            pathFor (c).addRectangle (area);
    }
    // A ready-made shape moved into place.
    void addShape (Colour c, const juce::Path& shape, juce::Point<float> at)
    {
        if (c.getAlpha() != 0)
            pathFor (c).addPath (shape, juce::AffineTransform::translation (at));
    }
    // Arcs and lines to be stroked: one stroke per colour.
    void addArc (Colour c, juce::Point<float> centre, float radius, float from, float to)
    {
        // The final true starts a new sub-path. Without it each arc would be joined by a line to
        // the end of the arc before it in the same colour.
        if (c.getAlpha() != 0)
            pathFor (c).addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    }
    void addLine (Colour c, juce::Point<float> from, juce::Point<float> to)
    {
        if (c.getAlpha() == 0)
            return;
        // Must be a reference: a copy would take the line and then be thrown away. The new
        // sub-path keeps this line apart from earlier ones of the same colour.
        auto& path = pathFor (c);
        path.startNewSubPath (from);
        path.lineTo (to);
    }
    // Fills the colours in the order they were first added, then empties the batch so that it can
    // serve the next layer. Shapes of two layers added without a flush between them would be
    // merged wherever their colours match, and their stacking lost.
    void flush (juce::Graphics& g)
    {
        for (auto& [colour, path] : shapes)
        {
            g.setColour (colour);
            g.fillPath (path);
        }
        shapes.clear();
    }
    // For batches filled by addArc and addLine, whose paths are bare lines: filling them would
    // close the arcs into solid segments and show nothing of a straight line.
    void flushStroked (juce::Graphics& g, float thickness)
    {
        for (auto& [colour, path] : shapes)
        {
            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (thickness));
        }
        shapes.clear();
    }

private:
    // Finds the path of this exact colour, alpha included, or starts one. The reference holds only
    // until the next new colour, since growing the vector may move its elements, so callers use it
    // at once.
    juce::Path& pathFor (Colour c)
    {
        for (auto& [colour, path] : shapes)
            if (colour == c)
                return path;
        shapes.emplace_back (c, juce::Path());
        return shapes.back().second;
    }
    // A vector rather than a map, because the order of insertion is also the drawing order. A
    // search from the front is enough for the handful of colours in a layer.
    std::vector<std::pair<Colour, juce::Path>> shapes;
};

void outline (juce::Graphics& g, Colour c, Rectangle<float> area, float corner, float line)
{
    g.setColour (c);
    g.drawRoundedRectangle (area, corner, line);
}

// The final false turns off the ellipsis for text that is too wide. The number labels pass a box 6
// pixels wider than the bar to give the digits more room.
void label (juce::Graphics& g, Colour c, const juce::String& text, Rectangle<float> area)
{
    g.setColour (c);
    g.drawText (text, area, juce::Justification::centred, false);
}

// n bars side by side over a span, each standing on the bottom, heights from the step's velocities.
template <typename Draw>
void forEachBar (const StepGrid& grid, int step, float x0, float span, float bottom, float full, float shortest,
                 Draw&& draw)
{
    const int n = grid.hitsOf (step);
    // n bars have n - 1 gaps between them: a span of 21 with 4 hits leaves (21 - 4.5) / 4 = 4.125
    // pixels a bar. A span smaller than its gaps gives a negative width, which ShapeBatch::add
    // drops.
    const float width = (span - (float) (n - 1) * kBarGap) / (float) n;
    for (int k = 0; k < n; ++k)
    {
        // Velocity 127 fills the full height and 64 about half of it. The lower bound keeps a step
        // with velocity 0 visible.
        const float height = std::max (shortest, grid.velocities[step][k] / 127.0f * full);
        draw (k, n, Rectangle<float> (x0 + (float) k * (width + kBarGap), bottom - height, width, height));
    }
}

void paintNudgeArrows (juce::Graphics& g, const Frame& f)
{
    if (f.grid.selection.mask == 0)
        return;
    juce::Path arrows;
    for (int s = 0; s < StepGrid::kSteps; ++s)
    {
        if (! f.grid.isSelected (s))
            continue;
        const float x = f.x (s);
        // The tip points outwards, 1 pixel inside the left edge of the cell; the next triangle
        // mirrors it on the right. The loop runs over all steps, so selected steps past the
        // pattern length get arrows too.
        arrows.addTriangle (x + 1.0f, 8.0f, x + 5.0f, 5.0f, x + 5.0f, 11.0f);
        arrows.addTriangle (x + f.e - 1.0f, 8.0f, x + f.e - 5.0f, 5.0f, x + f.e - 5.0f, 11.0f);
    }
    g.setColour (Colour (kNudgeArrows));
    g.fillPath (arrows);
}

// Each header's layers (bar, playhead, the mark's halo, the mark) overlap only their own step's, so the headers
// are drawn layer by layer.
void paintHeaders (juce::Graphics& g, const Frame& f, ShapeBatch& batch)
{
    const auto& grid = f.grid;
    const auto barTint = Colour (Palette::cream).interpolatedWith (Colour (Palette::text), kGroupTintMix);
    // Any nudge other than exactly zero moves the accent 60 % of the way from amber to
    // kNudgedAccent, however small the nudge is.
    const auto accent = [&grid] (int i)
    {
        return grid.nudgeMs[i] != 0.0f ? Colour (Palette::amber).interpolatedWith (Colour (kNudgedAccent), 0.6f)
                                       : Colour (Palette::amber);
    };
    const auto locked = [&grid] (int i) { return ((grid.lockMask >> i) & 1u) != 0; };
    for (int i = 0; i < grid.patternLength; ++i)
    {
        const float hover = grid.headerHoverAmount[i];
        // Opacity runs from 0.08 at rest to 0.55 under full hover, while the same hover amount
        // blends the hue from the neutral tint to the accent.
        const float shown = juce::jlimit (0.0f, 1.0f, 0.08f + 0.47f * hover);
        batch.add (barTint.interpolatedWith (accent (i), hover).withAlpha (shown), grid.headerRect (i), 1.5f);
    }
    batch.flush (g);
    // The test for a negative playStep is needed because inPattern lets -1 through, and headerRect
    // would then be asked for a step that does not exist.
    if (f.inPattern (grid.playStep) && grid.playStep >= 0)
        fill (g, juce::Colours::white.withAlpha ((juce::uint8) 0x1f), grid.headerRect (grid.playStep), 1.5f);
    for (int i = 0; i < grid.patternLength; ++i)
        if (locked (i))
            batch.add (accent (i).withAlpha ((juce::uint8) 0x14), { f.x (i) + 1.0f, 21.0f, f.inner() + 2.0f, 6.0f },
                       2.0f);
    // Flushed before the marks are added, because each halo reaches 1 pixel beyond its mark on
    // every side and has to lie beneath it.
    batch.flush (g);
    for (int i = 0; i < grid.patternLength; ++i)
        if (locked (i))
        {
            const float playing = f.playing (i) ? 0.35f : 0.0f;
            // A locked step at rest shows at 0.45 and a playing one at 0.8. Hover and playing
            // together add up to 1.3, hence the limit.
            const float lit = std::min (1.0f, 0.45f + 0.5f * grid.headerHoverAmount[i] + playing);
            batch.add (accent (i).withAlpha (lit), { f.x (i) + 2.0f, 22.0f, f.inner(), 4.0f }, 1.0f);
        }
    batch.flush (g);
}

// Adds to two batches because the caller draws the centre lines of all cells before any bar.
// Positive pan rises from the middle and negative pan hangs below it.
void paintPanBar (const Frame& f, int j, ShapeBatch& lines, ShapeBatch& bars)
{
    const float middle = 33.0f + f.z / 2.0f, left = f.x (j) + 2.0f, width = f.e - 4.0f;
    lines.addRect (juce::Colours::white.withAlpha ((juce::uint8) 0x24), { left, middle - 0.5f, width, 1.0f });
    const float p = juce::jlimit (-1.0f, 1.0f, f.grid.pans[j]);
    // Half the cell less 1 pixel, so full pan stops just short of the edge. With a cell height of
    // 40, a pan of 0.5 gives 0.5 * 19 = 9.5 pixels.
    const float b = std::abs (p) * (f.z / 2.0f - 1.0f);
    Rectangle<float> area;
    // Small pans are drawn as a 5 pixel bar across the middle, so a centred step still shows. The
    // direction becomes visible only from 5 pixels on.
    if (b < 5.0f)
        area = { left, middle - 2.5f, width, 5.0f };
    else if (p >= 0.0f)
        area = { left, middle - b, width, b };
    else
        area = { left, middle, width, b };
    bars.add (Colour (f.playing (j) ? Palette::textBright : kPanBarIdle), area, 2.0f);
}

// Normal mode, or any mode with the pan lane shown: the cells, then the pan lane's centre lines, then what stands
// in each cell (pan bars, step bars, the marks of off steps).
void paintCells (juce::Graphics& g, const Frame& f, ShapeBatch& batch)
{
    const auto& grid = f.grid;
    // Backgrounds cover all steps, while the contents below stop at the pattern length.
    for (int j = 0; j < StepGrid::kSteps; ++j)
        batch.add (f.group (j), grid.cellRect (j), 4.0f);
    batch.flush (g);

    ShapeBatch lines;
    for (int j = 0; j < grid.patternLength; ++j)
    {
        const auto cell = grid.cellRect (j);
        const bool on = grid.isOn (j);
        if (grid.panLane)
        {
            if (on)
                paintPanBar (f, j, lines, batch);
            else if (f.playing (j))
                batch.add (juce::Colours::white.withAlpha ((juce::uint8) 0x1a), cell, 2.0f);
            // With the pan lane shown the cell is finished here: step bars and the selection tint
            // of off steps are left out.
            continue;
        }
        if (on)
        {
            // Gated steps wait for paintGatedAndLabels, since their bars run over neighbouring
            // cells and must come after every cell's own content.
            if (! grid.isGated (j))
                forEachBar (grid, j, f.x (j) + 2.0f + f.nudge (j), f.e - 4.0f, 33.0f + f.z, f.z, kShortestBar,
                            [&] (int, int, Rectangle<float> bar) { batch.add (f.bar (j), bar, 4.0f); });
        }
        else if (f.playing (j))
        {
            batch.add (juce::Colours::white.withAlpha ((juce::uint8) 0x1a), cell, 4.0f);
        }
        else if (grid.isSelected (j))
        {
            batch.add (Colour (kOffSelected), cell, 4.0f);
        }
    }
    // The centre lines go first so that the pan bars cover them. Without the pan lane this batch
    // is empty and the flush draws nothing.
    lines.flush (g);
    batch.flush (g);
}

// Normal mode: gated steps over the cells they cover, slice numbers and the drop target of a header drag.
void paintGatedAndLabels (juce::Graphics& g, const Frame& f, ShapeBatch& batch)
{
    const auto& grid = f.grid;
    const float bottom = 33.0f + f.z;
    // A gated step's bars cover the cells of its gate: first an opaque floor, then with one hit a shade of the bar
    // over the whole gate and the bar itself over the step's own cell. Gates never overlap each other, so each
    // of the three layers is drawn for all gated steps at once.
    ShapeBatch shades, heads;
    for (int j = 0; j < grid.patternLength; ++j)
    {
        if (! grid.isOn (j) || ! grid.isGated (j))
            continue;
        const float x0 = f.x (j) + 2.0f + f.nudge (j);
        const auto barColour = f.bar (j);
        // The bar colours are partly transparent, so the opaque floor is what hides the covered
        // cells and the gaps between them. It takes the colour the step's own cell has on screen.
        const auto under = flattened (f.group (j));
        forEachBar (grid, j, x0, f.gatedRight (j) - (f.x (j) + 2.0f), bottom, f.z, kShortestBar,
                    [&] (int, int n, Rectangle<float> bar)
                    {
                        batch.add (under, bar, 4.0f);
                        // With several hits the bars themselves fill the gate at full strength, so
                        // there is no shade and no separate head.
                        if (n > 1)
                        {
                            heads.add (barColour, bar, 4.0f);
                            return;
                        }
                        shades.add (barColour.withMultipliedAlpha (0.3f), bar, 4.0f);
                        // The head is as wide as an ungated bar, but never wider than the gate's
                        // bar.
                        const float own = std::max (std::min (f.inner(), bar.getWidth()), 0.0f);
                        heads.add (barColour, bar.withWidth (own), 4.0f);
                    });
    }
    batch.flush (g);
    shades.flush (g);
    heads.flush (g);

    g.setFont (OrvaneLookAndFeel::rubikFont (kFontHeight));
    for (int j = 0; j < grid.patternLength; ++j)
    {
        const auto box = [&] (float offset)
        { return Rectangle<float> (f.x (j) - 1.0f + offset, bottom - 12.0f, f.inner() + 6.0f, 11.0f); };
        // While a slice hovers over this step, its number replaces the step's own and ignores the
        // nudge. Slices count from 0 and are shown from 1; a negative slice means there is no
        // number.
        if (j == grid.dropStep && grid.dropSlice >= 0)
            label (g, Colour (Palette::amber), juce::String (grid.dropSlice + 1), box (0.0f));
        else if (grid.isOn (j) && grid.sliceNumbers[j] >= 0)
        {
            // The label needs the lowest 12 pixels, so from 13 up it lies on the bar and is drawn
            // dark; otherwise it is light against the cell. In a cell 40 high, velocity 42 (13.2
            // pixels) counts as tall and 41 (12.9) does not. Only the first hit's velocity is
            // looked at.
            const bool tall = std::max (kShortestBar, grid.velocities[j][0] / 127.0f * f.z) >= 13.0f;
            label (g, Colour (tall ? kDarkLabel : kLightLabel), juce::String (grid.sliceNumbers[j] + 1),
                   box (f.nudge (j)));
        }
    }

    if (grid.dropStep >= 0 && grid.dropStep < grid.patternLength)
        outline (g, Colour (Palette::amber),
                 { f.x (grid.dropStep) + 1.5f, 32.5f, std::max (f.e - 3.0f, 0.0f), std::max (f.z + 1.0f, 0.0f) }, 5.0f,
                 1.5f);
}

// Selection lightens first and playing then mixes in the bright text colour, so a step that is
// both shows both. Only a step that is neither is made translucent, at 0x99.
Colour laneBlockColour (const Frame& f, int j, int lane)
{
    auto c = OrvaneLookAndFeel::laneColour (lane);
    const bool selected = f.grid.isSelected (j);
    if (selected)
        c = lighten (c, kSelectedLighten);
    if (f.playing (j))
        c = c.interpolatedWith (Colour (Palette::textBright), kPlayingMix);
    else if (! selected)
        c = c.withAlpha ((juce::uint8) 0x99);
    return c;
}

// Slice mode with the pan lane closed: three lane rows per step and each on step's slice as a block in its lane.
void paintSliceLanes (juce::Graphics& g, const Frame& f, ShapeBatch& batch)
{
    const auto& grid = f.grid;
    // The hover glow is held back while a step is pressed or being painted.
    const bool pressFree = grid.pressedStep == -1 && ! grid.painting;
    const auto row = [&] (int j, int lane)
    { return Rectangle<float> (f.x (j) + 2.0f, grid.laneRowTop (lane), f.inner(), f.r); };
    for (int j = 0; j < StepGrid::kSteps; ++j)
        for (int lane = 0; lane < StepGrid::kLanes; ++lane)
            batch.add (f.group (j), row (j, lane), 2.5f);
    batch.flush (g);
    for (int j = 0; j < grid.patternLength; ++j)
        for (int lane = 0; lane < StepGrid::kLanes; ++lane)
        {
            // The two glows add up: a hovered row of the playing step gets 0.14.
            float glow = f.playing (j) ? 0.08f : 0.0f;
            if (j == grid.cellHover && lane == grid.laneHover && pressFree)
                glow += 0.06f;
            if (glow > 0.0f)
                batch.add (juce::Colours::white.withAlpha (glow), row (j, lane), 2.5f);
        }
    batch.flush (g);
    for (int j = 0; j < grid.patternLength; ++j)
    {
        // Only off steps are outlined here, around all three rows. A selected step that is on gets
        // its amber outline around its block further down.
        if (! grid.isOn (j) && grid.isSelected (j))
            outline (g, Colour (kOffSelectedOutline),
                     { f.x (j) + 1.5f, 32.5f, std::max (f.e - 3.0f, 0.0f), std::max (f.z + 1.0f, 0.0f) }, 3.5f, 1.0f);
    }

    // Each on step's block in its lane: floors, shades and bars of all steps layer by layer (blocks never
    // overlap), then the outlines and numbers.
    ShapeBatch shades, bars;
    for (int j = 0; j < grid.patternLength; ++j)
    {
        if (! grid.isOn (j))
            continue;
        const int lane = grid.stepLane (j);
        const float top = grid.laneRowTop (lane), bottom = top + f.r;
        const auto c = laneBlockColour (f, j, lane);
        const float x0 = f.x (j) + 2.0f + f.nudge (j);
        const bool gated = grid.isGated (j);
        const float w = gated ? f.gatedRight (j) - (f.x (j) + 2.0f) : f.inner();
        // A gated step with a single hit gets floor, shade and head. The floor takes the full row
        // height, so the covered cells vanish above a low bar too. Other steps are plain bars
        // without a floor.
        if (gated && grid.ratchets[j] < 2)
        {
            const float h = std::max (kShortestLaneBar, grid.velocities[j][0] / 127.0f * f.r);
            batch.add (flattened (f.group (j)), { x0, top, w, f.r }, 2.5f);
            shades.add (c.withMultipliedAlpha (0.3f), { x0, bottom - h, w, h }, 2.5f);
            bars.add (c, { x0, bottom - h, std::min (f.inner(), w), h }, 2.5f);
        }
        else
        {
            forEachBar (grid, j, x0, w, bottom, f.r, kShortestLaneBar,
                        [&] (int, int, Rectangle<float> bar) { bars.add (c, bar, 2.5f); });
        }
    }
    batch.flush (g);
    shades.flush (g);
    bars.flush (g);

    g.setFont (OrvaneLookAndFeel::rubikFont (kFontHeight));
    // A second pass, because outlines and numbers have to lie on top of the flushed bars of all
    // steps. Lane, x0 and w are worked out as in the first pass and must stay the same there and
    // here.
    for (int j = 0; j < grid.patternLength; ++j)
    {
        if (! grid.isOn (j))
            continue;
        const int lane = grid.stepLane (j);
        const float top = grid.laneRowTop (lane);
        const auto c = laneBlockColour (f, j, lane);
        const float x0 = f.x (j) + 2.0f + f.nudge (j);
        const float w = grid.isGated (j) ? f.gatedRight (j) - (f.x (j) + 2.0f) : f.inner();
        if (grid.isSelected (j))
            outline (g, Colour (Palette::amber), Rectangle<float> (x0, top, w, f.r).expanded (1.5f), 4.0f, 1.6f);
        if (grid.sliceNumbers[j] >= 0)
        {
            // The row height cancels out, leaving velocity / 127 >= 0.6: dark digits from velocity
            // 77, lightened ones up to 76.
            const bool tall = grid.velocities[j][0] / 127.0f * f.r >= 0.6f * f.r;
            label (g, tall ? Colour (kDarkNumber) : lighten (c, kNumberLighten),
                   juce::String (grid.sliceNumbers[j] + 1), { x0 - 3.0f, top, f.inner() + 6.0f, f.r });
        }
    }

    // Where a slice-mode move would put the moved steps.
    if (grid.moving && grid.moveDelta != 0)
        for (int m = 0; m < StepGrid::kSteps; ++m)
        {
            const int to = m + grid.moveDelta;
            // Targets outside the grid are skipped, but those past the pattern length are shown.
            // The row comes from the step being moved, not from the one already at the target.
            if (((grid.moveMask >> m) & 1u) == 0 || to < 0 || to >= StepGrid::kSteps)
                continue;
            const float top = grid.laneRowTop (grid.stepLane (m));
            outline (g, Colour (Palette::amber), { f.x (to) + 1.0f, top - 1.0f, f.inner() + 2.0f, f.r + 2.0f }, 3.5f,
                     1.5f);
        }

    // Where a slice dragged in from the sample editor would land.
    const int d = grid.dropStep;
    if (d >= 0 && d < grid.patternLength)
    {
        // Without a known slice the preview uses the lane of the step's present slice, or of slice
        // 0 if it has none. The number below is drawn only when the dragged slice is known.
        const int slice = grid.dropSlice >= 0 ? grid.dropSlice : std::max (grid.sliceNumbers[d], 0);
        const int lane = grid.laneOfSlice (slice);
        const float top = grid.laneRowTop (lane);
        const auto c = OrvaneLookAndFeel::laneColour (lane);
        outline (g, c, { f.x (d) + 1.0f, top - 1.0f, f.inner() + 2.0f, f.r + 2.0f }, 3.5f, 1.5f);
        if (grid.dropSlice >= 0)
            label (g, c, juce::String (grid.dropSlice + 1), { f.x (d) - 1.0f, top, f.inner() + 6.0f, f.r });
    }
}

void paintHandles (juce::Graphics& g, const Frame& f)
{
    const auto& grid = f.grid;
    if (grid.gateHintAmount > 0.0f && grid.gateHintStep >= 0 && ! grid.panLane)
    {
        const auto r = grid.gateHandleRect (grid.gateHintStep);
        // An opaque rim in the screen colour, 1 pixel wide, sets the handle off from the bars it
        // lies on.
        fill (g, Colour (kScreen), r.expanded (1.0f), 2.5f);
        // A sine between 0 and 1 that starts at 0.5. At age 0.3 it peaks and the handle has its
        // full hint amount; at 0.9 it is lowest and the handle falls to 0.55 of it.
        const float breath = 0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * grid.gateHintAge /
                                                     kGateBreathSeconds);
        fill (g, alpha (Palette::textBright, grid.gateHintAmount * (0.55f + 0.45f * breath)), r, 1.5f);
    }
    fill (g, alpha (Palette::text, 0.45f + 0.55f * grid.lengthHandleAmount), grid.lengthHandleRect(), 2.0f);
}

juce::String noteText (float note)
{
    // NaN marks a step without a note of its own, so it must be caught before rounding.
    if (std::isnan (note))
        return "PITCH";
    const long n = std::lround (note);
    // Negative numbers bring their own minus sign and zero gets none: 2.5 reads "+3 ST", -0.4
    // reads "0 ST".
    return (n > 0 ? "+" : "") + juce::String (n) + " ST";
}

void paintNoteLane (juce::Graphics& g, const Frame& f)
{
    const auto& grid = f.grid;
    // How far the lane is open. It scales the opacity of every knob stroke, so the knobs fade with
    // the lane, and below the threshold nothing is drawn.
    const float q = grid.pitchLaneOpen;
    if (q < kNoteLaneDraws)
        return;
    const float radius = grid.noteKnobSize() / 2.0f - 1.0f;
    const auto dim = alpha (0xffffffff, 0.06f * q);
    // Knobs never overlap: each of their three strokes (track, value, needle) is drawn for all knobs at once.
    ShapeBatch tracks, values, needles;
    // Every knob's track is the same arc: stroked once, placed 32 times.
    juce::Path arc, track;
    arc.addCentredArc (0.0f, 0.0f, radius, radius, 0.0f, -kKnobSweep, kKnobSweep, true);
    // Turns the stroke into a fillable outline around the origin. That is why the tracks go
    // through addShape and flush, while values and needles are stroked.
    juce::PathStrokeType (1.2f).createStrokedPath (track, arc);
    for (int j = 0; j < StepGrid::kSteps; ++j)
    {
        const bool inside = f.inPattern (j);
        const bool hot = j == grid.pitchHover || j == grid.pitchDragStep;
        const auto c = grid.noteKnobCentre (j);
        tracks.addShape (inside ? alpha (Palette::text, (hot ? 0.30f : 0.15f) * q) : dim, track, c);

        const bool ownNote = ! std::isnan (grid.pitches[j]);
        // Angle from twelve o'clock, clockwise for positive notes: half of kMaxNote turns the
        // needle 67.5 degrees. A step without its own note points at the default pitch but gets no
        // value arc.
        const float a = (ownNote ? grid.pitches[j] : grid.defaultPitch) / (float) StepGrid::kMaxNote * kKnobSweep;
        if (ownNote && std::abs (a) / kKnobSweep > 0.01f)
            values.addArc (inside ? alpha (Palette::text, (hot ? 0.62f : 0.48f) * q) : dim, c, radius,
                           std::min (0.0f, a), std::max (0.0f, a));
        // Sine for x and minus cosine for y, because the angle starts at the top and y grows
        // downwards.
        const auto along = [&] (float d)
        { return juce::Point<float> (c.x + std::sin (a) * d, c.y - std::cos (a) * d); };
        needles.addLine (inside ? alpha (Palette::text, 0.45f * q) : dim, along (0.15f * radius),
                         along (0.8f * radius));
    }
    tracks.flush (g);
    values.flushStroked (g, 1.6f);
    needles.flushStroked (g, 1.2f);

    // A drag keeps its readout even when the pointer is over another knob.
    const int shown = grid.pitchDragStep >= 0 ? grid.pitchDragStep : grid.pitchHover;
    if (shown >= 0)
    {
        g.setFont (OrvaneLookAndFeel::rubikFont (kFontHeight));
        label (g, Colour (kNoteReadout), noteText (grid.pitches[shown]),
               { f.x (shown) + f.e / 2.0f - 30.0f, 0.0f, 60.0f, 16.0f });
    }
}

void paintTipCard (juce::Graphics& g, const StepGrid& grid, int step, const juce::String& text, float amount)
{
    const auto font = OrvaneLookAndFeel::rubikFont (kFontHeight);
    // Measured with the same font that draws the text below, so the card fits its label.
    const auto card = grid.tipCardRect (step, OrvaneLookAndFeel::textWidth (font, text));
    fill (g, alpha (Palette::card, 0.97f * amount), card, 3.0f);
    outline (g, alpha (0xffffffff, 0.09f * amount),
             { card.getX() + 0.5f, 0.5f, std::max (card.getWidth() - 1.0f, 0.0f), 15.0f }, 2.5f, 1.0f);
    g.setFont (font);
    label (g, alpha (Palette::text, 0.86f * amount), text, card);
}

juce::String nudgeText (float ms)
{
    const long n = std::lround (ms);
    // Uses the real minus sign U+2212, so the number is printed without its own sign: -2.6 reads
    // as minus 3, and 0.4 rounds to a plain 0.
    const juce::String sign = n >= 1 ? "+" : (n < 0 ? juce::String::charToString ((juce::juce_wchar) 0x2212) : "");
    return "NUDGED " + sign + juce::String (std::labs (n)) + " MS";
}
} // namespace

void StepGrid::paint (juce::Graphics& g)
{
    const Frame f (*this);
    ShapeBatch batch;
    paintNudgeArrows (g, f);
    paintHeaders (g, f, batch);
    if (sliceMode && ! panLane)
    {
        paintSliceLanes (g, f, batch);
    }
    else
    {
        paintCells (g, f, batch);
        if (! panLane)
            paintGatedAndLabels (g, f, batch);
    }
    paintHandles (g, f);
    paintNoteLane (g, f);
    // The tip cards come last so that nothing covers them. The test for a negative step also
    // guards the index into nudgeMs below.
    if (selectHintAmount > 0.0f && selectHintStep >= 0)
        paintTipCard (g, *this, selectHintStep, "CLICK TO SELECT / AUTOMATE THIS STEP", selectHintAmount);
    if (nudgeHintAmount > 0.0f && nudgeHintStep >= 0)
        paintTipCard (g, *this, nudgeHintStep, nudgeText (nudgeMs[nudgeHintStep]), nudgeHintAmount);
}
