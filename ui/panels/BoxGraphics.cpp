/*
 * Draws the EQ and tone graphs and handles the pointer on the EQ one. Both share a logarithmic
 * frequency axis: frequencyAt and xOfFrequency convert between pixels and Hz, and the two level
 * functions turn dB into heights. The response functions supply the curves, and eqBalls places the
 * handles for painting and hovering alike, so what is seen is what is hit. eqDragTo goes the other
 * way and writes a pointer position into the settings. The painters take their colour from one
 * shared ink, which ScopedGraphInk swaps for a while.
 */
#include "ui/panels/BoxGraphics.h"
#include <cmath>
#include <complex>

#include "ui/OrvaneLookAndFeel.h"
#include "platform/RelaxedOrder.h"

namespace
{
// The natural logarithm of 1000. It must match the 1000 in frequencyAt, or handles and curve drift
// apart.
constexpr float kLnThousand = 6.9077554f; // the axis spans three decades
constexpr float kCutOffBelow = 20.5f;     // a low cut at rest sits at 20 Hz
constexpr float kCutOffAbove = 19999.0f;  // a high cut at rest sits at 20 kHz
constexpr double kDrawRate = 48000.0;     // the drawn bells do not follow the host's rate
constexpr float kToneFloorDb = -24.0f;
constexpr float kHitRadius = 8.0f, kBackgroundMargin = 4.0f;
constexpr float kMasterDragRangeDb = 6.0f;
constexpr float kBallRadius = 2.5f, kHotBallRadius = 3.5f;
constexpr float kStroke = 1.2f;
constexpr float kLighten = 0.7692308f; // a hot handle's ink: each channel's distance to white / 1.3
// The grid's decades, 100 Hz, 1 kHz and 10 kHz, as fractions of the axis.
constexpr float kGridFractions[] = { 0.23299f, 0.56632334f, 0.89965665f };
// The graph's bottom edge is -78 dB and its top edge -78 + 66 = -12 dB; louder columns are cut off
// at the top.
constexpr float kSpectrumFloorDb = -78.0f, kSpectrumSpanDb = 66.0f;
constexpr juce::uint32 kLabelCream = 0xffe8d4a8;

void drawGrid (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour (colour);
    for (const float fraction : kGridFractions)
        g.fillRect (area.getX() + area.getWidth() * fraction, area.getY(), 1.0f, area.getHeight());
}

// The curve through its points, broken where it passes under a handle so that it ends at each handle's rim.
juce::Path strokeAroundBalls (const std::vector<juce::Point<float>>& points, const std::vector<boxgfx::Ball>& balls)
{
    juce::Path path;
    bool drawing = false;
    for (const auto& p : points)
    {
        bool covered = false;
        for (const auto& ball : balls)
            covered = covered || p.getDistanceFrom (ball.centre) < ball.radius;
        if (covered)
        {
            // The next uncovered point then starts a new sub-path, so no line is drawn across the
            // handle.
            drawing = false;
            continue;
        }
        if (drawing)
            path.lineTo (p);
        else
            path.startNewSubPath (p);
        drawing = true;
    }
    return path;
}

// A closed shape from the bottom-left corner through the points to the bottom-right corner.
juce::Path underCurve (const std::vector<juce::Point<float>>& points, juce::Rectangle<float> area)
{
    juce::Path shape;
    shape.startNewSubPath (area.getBottomLeft());
    for (const auto& p : points)
        shape.lineTo (p);
    shape.lineTo (area.getBottomRight());
    shape.closeSubPath();
    return shape;
}

// Magnitude in dB of a peaking biquad at f (the audio EQ cookbook's peaking filter).
double bellDb (double hz, double centre, double gainDb, double q)
{
    // The square root of the linear gain. It multiplies above and divides below, so at the centre
    // the ratio is its square: for 6 dB, 1.41 squared is about 2, which is 6 dB again. The factor
    // common to both halves cancels, so nothing is normalised. q must not be 0.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = juce::MathConstants<double>::twoPi * centre / kDrawRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double cosW0 = std::cos (w0);
    // One sample of delay at the frequency hz, a point on the unit circle; putting it into both
    // polynomials gives the response there.
    const std::complex<double> z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / kDrawRate);
    const std::complex<double> z2 = z1 * z1;
    const auto numerator = (1.0 + alpha * a) + (-2.0 * cosW0) * z1 + (1.0 - alpha * a) * z2;
    const auto denominator = (1.0 + alpha / a) + (-2.0 * cosW0) * z1 + (1.0 - alpha / a) * z2;
    return 20.0 * std::log10 (std::abs (numerator) / std::abs (denominator));
}

// A ratio of 1, at the cut's own frequency, gives -3 dB whatever the exponent. One octave further,
// at ratio 2, exponent 8 gives -24.1 dB and exponent 4 gives -12.3 dB.
float cutDb (float ratio, float exponent) { return -10.0f * std::log10 (std::pow (ratio, exponent) + 1.0f); }
} // namespace

// The cast picks the overload that takes alpha as a byte from 0 to 255, not the one that takes a
// fraction from 0 to 1.
juce::Colour boxgfx::ink (int alphaByte) { return graphInkRef().withAlpha ((juce::uint8) alphaByte); }
juce::Colour boxgfx::white (int alphaByte) { return juce::Colours::white.withAlpha ((juce::uint8) alphaByte); }
juce::Colour boxgfx::inkFaded (float alpha) { return withAlphaFactor (graphInkRef(), alpha); }
juce::Colour boxgfx::whiteFaded (float alpha) { return withAlphaFactor (juce::Colours::white, alpha); }

void boxgfx::text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, juce::Colour colour,
                   juce::Justification justification)
{
    g.setColour (colour);
    g.drawText (s, area, justification, false);
}

// Halves go to the even neighbour under the default rounding mode: 2.5 reads 2 and 3.5 reads 4.
juce::String boxgfx::wholeNumber (float v) { return juce::String ((int) std::nearbyint (v)); }

//==============================================================================
float boxgfx::frequencyAt (juce::Rectangle<float> area, float px)
{
    // The area must have a width, as it is the divisor here.
    const float t = (px - area.getX()) / area.getWidth();
    if (t < 0.0f)
        return kLowestHz;
    // Halfway across gives the square root of 1000, about 31.6 times the lowest frequency. Points
    // beyond either edge take that edge's frequency.
    return kLowestHz * std::pow (1000.0f, juce::jmin (t, 1.0f));
}

float boxgfx::xOfFrequency (juce::Rectangle<float> area, float hz)
{
    // The inverse of frequencyAt inside the area, but without its limits: a frequency below
    // kLowestHz lands left of the area. hz must be above 0.
    return area.getX() + area.getWidth() * std::log (hz / kLowestHz) / kLnThousand;
}

float boxgfx::eqLevelY (juce::Rectangle<float> area, float db, float range)
{
    // 0 dB is the middle. With a range of 12, +6 dB gives 0.5 - 6 / 24 = 0.25, a quarter down from
    // the top; levels beyond the range stay on the edge.
    return area.getY() + area.getHeight() * juce::jlimit (0.0f, 1.0f, 0.5f - db / (2.0f * range));
}

float boxgfx::toneLevelY (juce::Rectangle<float> area, float db)
{
    // 0 dB is the top edge and -24 dB the bottom one, so -12 dB lies in the middle.
    return area.getY() + area.getHeight() * juce::jlimit (0.0f, 1.0f, db / kToneFloorDb);
}

juce::Colour boxgfx::withAlphaFactor (juce::Colour colour, float alpha)
{
    // The given alpha replaces the colour's own instead of scaling it. Both ends are handled
    // before the cast, since a value outside 0 to 255 would wrap in a byte; 0.2 becomes 51.
    if (alpha <= 0.0f)
        return colour.withAlpha ((juce::uint8) 0);
    if (alpha >= 1.0f)
        return colour.withAlpha ((juce::uint8) 0xff);
    return colour.withAlpha ((juce::uint8) juce::roundToInt (255.0f * alpha));
}

void boxgfx::copyEq (const EqSettings& from, EqSettings& to)
{
    // Atomics cannot be assigned as a group, so each value is copied alone. A copy made while
    // another thread writes may mix old and new values. The target's version is left as it was, so
    // a caller that relies on it has to raise it.
    to.hp.store (from.hp.load (relaxed), relaxed);
    to.lp.store (from.lp.load (relaxed), relaxed);
    to.bellCount.store (from.bellCount.load (relaxed), relaxed);
    for (int b = 0; b < 2; ++b)
    {
        to.freq[b].store (from.freq[b].load (relaxed), relaxed);
        to.gain[b].store (from.gain[b].load (relaxed), relaxed);
        to.q[b].store (from.q[b].load (relaxed), relaxed);
    }
}

//==============================================================================
float boxgfx::eqResponseDb (float hz, const EqSettings& eq)
{
    constexpr float kCutSlope = 8.0f;
    float db = 0.0f;
    const float hp = eq.hp.load(), lp = eq.lp.load();
    // A cut at rest adds nothing at all; without this test it would still pull the curve down by 3
    // dB at the end of the axis. The parts are in dB, so filters in series simply add up.
    if (hp > kCutOffBelow)
        db += cutDb (hp / hz, kCutSlope);
    if (lp < kCutOffAbove)
        db += cutDb (hz / lp, kCutSlope);
    // The settings hold two bells, so a count outside 0 to 2 must not reach the index.
    const int bells = juce::jlimit (0, 2, eq.bellCount.load());
    for (int b = 0; b < bells; ++b)
        db += (float) bellDb (hz, eq.freq[b].load(), eq.gain[b].load(), eq.q[b].load());
    return db;
}

float boxgfx::toneShapeDb (float hz, float lowHz, float highHz, bool gentle)
{
    // About 12 dB per octave when gentle, else about 24.
    const float slope = gentle ? 4.0f : 8.0f;
    float db = 0.0f;
    if (lowHz > kCutOffBelow)
        db += cutDb (lowHz / hz, slope);
    if (highHz < kCutOffAbove)
        db += cutDb (hz / highHz, slope);
    return db;
}

std::vector<boxgfx::EqBall> boxgfx::eqBalls (const EqSettings& eq, juce::Rectangle<float> area, float range)
{
    std::vector<EqBall> balls;
    using Edge = std::pair<int, float>;
    // A cut's handle sits on the whole curve at its frequency, bells included: in the middle when
    // nothing acts there, about 3 dB down once the cut is active by itself.
    for (const auto& [key, hz] : { Edge { kLowCut, eq.hp.load() }, Edge { kHighCut, eq.lp.load() } })
        balls.push_back ({ key, xOfFrequency (area, hz), eqLevelY (area, eqResponseDb (hz, eq), range) });
    const int bells = juce::jlimit (0, 2, eq.bellCount.load());
    // A bell's handle sits at its own gain, not on the curve, so a neighbouring filter can pull
    // the curve away from it.
    for (int b = 0; b < bells; ++b)
        balls.push_back (
            { kBell1 + b, xOfFrequency (area, eq.freq[b].load()), eqLevelY (area, eq.gain[b].load(), range) });
    return balls;
}

int boxgfx::eqHover (const EqSettings& eq, juce::Rectangle<float> area, float x, float y, float range)
{
    const auto balls = eqBalls (eq, area, range);
    const juce::Point<float> p (x, y);
    // Bells win over the cuts where they overlap; among equals the earlier one, not the nearest.
    for (const bool bells : { true, false })
        for (const auto& ball : balls)
            if ((ball.key >= kBell1) == bells && p.getDistanceFrom ({ ball.x, ball.y }) <= kHitRadius)
                return ball.key;
    // The handles were tested first, so one at the edge can be caught up to 8 units out, beyond
    // the 4 units of the background's margin.
    if (area.expanded (kBackgroundMargin).contains (p))
        return kEqBackground;
    return -1;
}

void boxgfx::eqDragTo (EqSettings& eq, juce::Rectangle<float> area, int key, float x, float y)
{
    const float f = frequencyAt (area, x);
    // The cuts keep a factor of 1.5 between them: with the high cut at 3000 Hz the low cut stops
    // at 2000 Hz, and the other way round. The outer limit is applied last and wins if the two
    // conflict.
    if (key == kLowCut)
        eq.hp.exchange (juce::jmax (kLowestHz, juce::jmin (f, eq.lp.load() / 1.5f)));
    else if (key == kHighCut)
        eq.lp.exchange (juce::jmax (1.5f * eq.hp.load(), juce::jmin (f, kHighestHz)));
    else if (key == kBell1 || key == kBell2)
    {
        const int b = key - kBell1;
        eq.freq[b].exchange (juce::jlimit (kLowestHz, kHighestHz, f));
        // The top edge is +6 dB, the middle 0 and the bottom -6, so a quarter of the way down
        // gives +3 dB. The handle follows the pointer in height on a graph painted with a range of
        // 6.
        const float db = (0.5f - (y - area.getY()) / area.getHeight()) * 2.0f * kMasterDragRangeDb;
        eq.gain[b].exchange (juce::jlimit (-kMasterDragRangeDb, kMasterDragRangeDb, db));
    }
    // Raised after the values are stored, so a thread that sees the new version through an
    // acquiring load also sees the values that go with it.
    eq.version.fetch_add (1);
}

//==============================================================================
juce::Colour& boxgfx::graphInkRef()
{
    // Made on first use and shared by all callers. Nothing locks it, so changing it and drawing
    // with it belong on one thread.
    static juce::Colour ink (0xffdddddd);
    return ink;
}

// The old ink is saved before the new one is set, and the destructor puts it back. Nested scopes
// therefore work as long as the inner one ends first.
boxgfx::ScopedGraphInk::ScopedGraphInk (juce::Colour ink) : previous (graphInkRef()) { graphInkRef() = ink; }
boxgfx::ScopedGraphInk::~ScopedGraphInk() { graphInkRef() = previous; }

void boxgfx::drawBall (juce::Graphics& g, const Ball& ball, float alpha)
{
    const auto ink = graphInkRef();
    // The ink's 0xdd is 221, 34 short of white; 34 / 1.3 is about 26, which gives 229.
    const auto lighten = [] (juce::uint8 c)
    { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - c) * kLighten); };
    const juce::Colour light (lighten (ink.getRed()), lighten (ink.getGreen()), lighten (ink.getBlue()));
    const auto circle = juce::Rectangle<float> (ball.radius * 2.0f, ball.radius * 2.0f).withCentre (ball.centre);
    g.setColour (withAlphaFactor (ball.hot ? light : juce::Colour (0xff151515), 0.5f * alpha));
    g.fillEllipse (circle);
    g.setColour (ball.hot ? withAlphaFactor (light, 0.9f * alpha) : withAlphaFactor (ink, 0.7f * alpha));
    g.drawEllipse (circle, kStroke);
}

// Layers go down from back to front: plate, grid, spectrum, centre line, filled curve, stroked
// curve, handles and labels. columns may be null or empty, and then the spectrum is left out.
// Except for the clear ends of the gradients, each colour is scaled by fade, so the graph fades as
// a whole.
void boxgfx::paintEqGraph (juce::Graphics& g, const EqSettings& eq, juce::Rectangle<float> area, int hoverKey,
                           int dragKey, float fade, float range, const std::vector<float>* columns)
{
    const auto ink = graphInkRef();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (whiteFaded (0.03f * fade));
    g.fillRoundedRectangle (area.expanded (2.0f), 4.0f);
    drawGrid (g, area, whiteFaded (0.05f * fade));

    if (columns != nullptr && ! columns->empty())
    {
        // The clip ends with this block; the curve, handles and labels after it must be free to
        // reach past the area.
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (area.getSmallestIntegerContainer());
        std::vector<juce::Point<float>> points;
        points.reserve (columns->size());
        for (size_t i = 0; i < columns->size(); ++i)
        {
            // -45 dB gives 33 / 66 = 0.5, half the height. Column i is drawn i units from the left
            // edge, so the columns must have been made for an area of this width.
            const float level = juce::jlimit (0.0f, 1.0f, ((*columns)[i] - kSpectrumFloorDb) / kSpectrumSpanDb);
            points.push_back ({ x + (float) i, y + h * (1.0f - level) });
        }
        g.setGradientFill (juce::ColourGradient (whiteFaded (0.16f * fade), x, y,
                                                 juce::Colours::white.withAlpha ((juce::uint8) 0), x, y + h, false));
        g.fillPath (underCurve (points, area));
    }

    // The 0 dB line, at the height eqLevelY gives for 0.
    g.setColour (whiteFaded (0.05f * fade));
    g.fillRect (x, y + h * 0.5f, w, 1.0f);

    std::vector<juce::Point<float>> curve;
    // The end is included so that the curve reaches the right edge: a width of 180 gives 181
    // points.
    for (int i = 0; i <= (int) w; ++i)
        curve.push_back (
            { x + (float) i, eqLevelY (area, eqResponseDb (frequencyAt (area, x + (float) i), eq), range) });
    g.setGradientFill (juce::ColourGradient (withAlphaFactor (ink, 0.09f * fade), x, y, ink.withAlpha ((juce::uint8) 0),
                                             x, y + h, false));
    g.fillPath (underCurve (curve, area));

    std::vector<Ball> balls;
    for (const auto& b : eqBalls (eq, area, range))
    {
        // A dragged handle stays hot even when the pointer has left it.
        const bool hot = b.key == hoverKey || b.key == dragKey;
        balls.push_back ({ { b.x, b.y }, hot ? kHotBallRadius : kBallRadius, hot });
    }
    g.setColour (withAlphaFactor (ink, 0.5f * fade));
    // The handles are gathered before this stroke because their radii decide where the curve
    // breaks; a hot one opens a wider gap.
    g.strokePath (strokeAroundBalls (curve, balls), juce::PathStrokeType (kStroke));
    for (const auto& ball : balls)
        drawBall (g, ball, fade);

    // The labels: the bell being touched, else the two cuts.
    g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
    g.setColour (withAlphaFactor (juce::Colour (kLabelCream), 0.8f * fade));
    const juce::Rectangle<float> row (x, y + h + 4.0f, w, 12.0f);
    int shown = -1;
    // The drag is asked first, so the label stays with the bell being moved while the pointer
    // passes over the other one.
    if (dragKey == kBell1 || dragKey == kBell2)
        shown = dragKey - kBell1;
    else if (hoverKey == kBell1 || hoverKey == kBell2)
        shown = hoverKey - kBell1;
    // The key may name a bell that is no longer in use; the cuts are then labelled instead.
    if (shown >= 0 && shown < eq.bellCount.load())
    {
        // A minus sign comes with the number itself, a plus has to be added: 2.6 reads +3, and
        // -0.4 reads 0 without a sign.
        const int gain = (int) std::nearbyint (eq.gain[shown].load());
        g.drawText (hzText (eq.freq[shown].load()) + "  " + (gain > 0 ? "+" : "") + juce::String (gain), row,
                    juce::Justification::centred, false);
        return;
    }
    const float hp = eq.hp.load(), lp = eq.lp.load();
    // A cut at rest shows its name in place of a frequency, by the same threshold that leaves it
    // out of the curve.
    g.drawText (hp > kCutOffBelow ? hzText (hp) : juce::String ("HP"), row, juce::Justification::centredLeft, false);
    g.drawText (lp < kCutOffAbove ? hzText (lp) : juce::String ("LP"), row, juce::Justification::centredRight, false);
}

void boxgfx::paintToneGraph (juce::Graphics& g, juce::Rectangle<float> area, float lowHz, float highHz, int hoverKey,
                             int dragKey, bool gentle)
{
    const auto ink = graphInkRef();
    const float x = area.getX(), w = area.getWidth();
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x08));
    g.fillRoundedRectangle (area.expanded (2.0f), 4.0f);
    drawGrid (g, area, juce::Colours::white.withAlpha ((juce::uint8) 0x0d));

    std::vector<juce::Point<float>> shape;
    for (int i = 0; i <= (int) w; ++i)
    {
        const float px = x + (float) i;
        shape.push_back ({ px, toneLevelY (area, toneShapeDb (frequencyAt (area, px), lowHz, highHz, gentle)) });
    }
    juce::Path body;
    // The loop above runs at least once for a width of 0 or more, so there is a first point to
    // start from.
    body.startNewSubPath (shape.front());
    for (const auto& p : shape)
        body.lineTo (p);
    body.lineTo (area.getBottomRight());
    body.lineTo (area.getBottomLeft());
    body.closeSubPath();
    const bool bodyHot = hoverKey == kToneBody || dragKey == kToneBody;
    g.setColour (ink.withAlpha ((juce::uint8) (bodyHot ? 0x2e : 0x1a)));
    g.fillPath (body);

    std::vector<Ball> balls;
    using Edge = std::pair<int, float>;
    // Both handles lie on the curve: at rest on the top edge, and once active about 3 dB down, an
    // eighth of the height, when the other edge is far away.
    for (const auto& [key, hz] : { Edge { kToneLow, lowHz }, Edge { kToneHigh, highHz } })
    {
        const bool hot = key == hoverKey || key == dragKey;
        balls.push_back ({ { xOfFrequency (area, hz), toneLevelY (area, toneShapeDb (hz, lowHz, highHz, gentle)) },
                           hot ? kHotBallRadius : kBallRadius,
                           hot });
    }
    g.setColour (ink.withAlpha ((juce::uint8) 0x80));
    g.strokePath (strokeAroundBalls (shape, balls), juce::PathStrokeType (kStroke));
    for (const auto& ball : balls)
        drawBall (g, ball, 1.0f);
}

juce::String boxgfx::hzText (float hz)
{
    constexpr float kOneDecimalUpTo = 9950.0f; // from here one decimal would read 10.0k: whole kHz instead
    // Rounded before the choice, so 999.6 counts as 1000 and reads 1k.
    const int whole = juce::roundToInt (hz);
    if (whole <= 999)
        return juce::String (whole);
    if (hz < kOneDecimalUpTo)
    {
        auto text = juce::String (hz / 1000.0f, 1);
        // 1500 reads 1.5k, while 2000 would read 2.0k and is shortened to 2k.
        if (text.endsWith (".0"))
            text = text.dropLastCharacters (2);
        return text + "k";
    }
    // 12600 reads 13k.
    return juce::String (juce::roundToInt (hz / 1000.0f)) + "k";
}
