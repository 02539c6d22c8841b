/*
 * Runs the resynthesis panel: a switch and four controls that edit the parameters of the currently
 * selected track. track() supplies the number that value() and parameter() append to a base ID, so
 * the same code serves eight tracks. A press stores the control, the pointer position and the
 * starting value and opens a host gesture; drags compute from that stored state, and the release
 * closes the gesture. Painting reads the parameters back and keeps no copy of them, apart from a
 * dot layout that is worked out once.
 */
#include "ui/panels/ResynthBox.h"
#include <functional>
#include <limits>

#include "processor/PluginProcessor.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/ParameterGesture.h"
#include "ui/panels/BoxGraphics.h"

// Hit test and gestures first, then the dot field, then the painting of the switch, the label rows and the four
// pictures.

const std::array<ResynthBox::Control, ResynthBox::kControls> ResynthBox::kControlTable { {
    { "bodyAir", "BODY/AIR", -1.0f, 1.0f, 120.0f, true, 0.0f },
    { "snap", "SNAP", 0.0f, 2.0f, 90.0f, false, 1.0f },
    { "density", "DENSITY", 0.0f, 1.0f, 90.0f, false, 1.0f },
    { "formant", "FORMANT", -12.0f, 12.0f, 120.0f, true, 0.0f },
} };

namespace
{
// These indices must follow the order of kControlTable, the two area tables below and the values
// array in paint, since one key indexes them all.
constexpr int kBodyAir = 0, kSnap = 1, kDensity = 2, kFormant = 3;
constexpr float kSnapZone = 0.03f; // a drag lands on the default within this share of the range
constexpr float kOffOpacity = 0.35f;
const juce::Colour kInk (0xff3aaebf);

// Each control's picture cell and label row, in the box's coordinates: where a press takes it.
const juce::Rectangle<float> kPictures[] = {
    { 6, 40, 92, 48 }, { 94, 40, 92, 48 }, { 6, 102, 92, 48 }, { 94, 102, 92, 48 }
};
// The areas overlap on purpose of reach: the columns share x 94..98, and each label row shares 5
// px of height with its picture (40..45 in the top half). The search order in keyAt decides who
// gets such a press.
const juce::Rectangle<float> kRows[] = { { 6, 29, 92, 16 }, { 94, 29, 92, 16 }, { 6, 91, 92, 16 }, { 94, 91, 92, 16 } };

// Nearest integer, an exact half going to the even neighbour, as the values are printed.
int roundHalfEven (float x)
{
    const double v = (double) x;
    // floor (v + 0.5) sends an exact half upwards, so the next test takes an odd result back down:
    // 2.5 goes to 3 and then 2, 3.5 stays at 4, and -1.5 goes to -1 and then -2.
    double r = std::floor (v + 0.5);
    if (r - v == 0.5 && std::fmod (r, 2.0) != 0.0)
        r -= 1.0;
    return (int) r;
}

// The ink brightened towards white, as a picture shows it while its control is touched.
juce::Colour lightInk (float alpha)
{
    const auto c = boxgfx::graphInkRef();
    // Each channel moves 3/13 of its way to 255. A red of 58 becomes 255 - 197 x 10/13 = 103. The
    // base is the current graph ink, so the ink scope in paint must be active.
    const auto lift = [] (juce::uint8 channel)
    { return (juce::uint8) (int) (255.0f - 10.0f / 13.0f * (255.0f - channel)); };
    return boxgfx::withAlphaFactor (juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue())), alpha);
}

void fillBars (juce::Graphics& g, float left, float floor, const std::function<float (int)>& height)
{
    // Fourteen bars have thirteen gaps, so the first is centred on left and the last on left + 72.
    // Changing the count means changing the divisor with it.
    for (int i = 0; i < 14; ++i)
    {
        const float h = height (i);
        g.fillRect (juce::Rectangle<float> (left + 72.0f * (float) i / 13.0f - 0.6f, floor - h, 1.2f, h));
    }
}

void pictureBackground (juce::Graphics& g, juce::Rectangle<float> area, float vis)
{
    g.setColour (boxgfx::whiteFaded (0.03f * vis));
    g.fillRoundedRectangle (area, 4.0f);
}
} // namespace

// Closes a gesture still held if the box is destroyed in mid-drag, so the host does not wait for
// its end.
ResynthBox::~ResynthBox() { endGesture(); }

//==============================================================================
int ResynthBox::track() const
{
    if (processor == nullptr)
        return 0;
    // The raw value is a float, so it is rounded and held to 0..7 before it becomes part of a
    // parameter ID.
    return juce::jlimit (0, 7, juce::roundToInt (rawParameter (processor->parameters, "instrumentType")));
}

float ResynthBox::value (const char* id) const
{
    // On track 3 "snap" reads "snap3". The result is in the parameter's own units, not 0..1.
    return processor != nullptr ? rawParameter (processor->parameters, id + juce::String (track())) : 0.0f;
}

bool ResynthBox::resynthOn() const { return value ("resynth") > 0.5f; }

juce::RangedAudioParameter* ResynthBox::parameter (const char* id) const
{
    // Can return null, for want of a processor or of a parameter with that ID, so callers test the
    // pointer before using it.
    return processor != nullptr ? processor->parameters.getParameter (id + juce::String (track())) : nullptr;
}

int ResynthBox::keyAt (juce::Point<float> p) const
{
    // The switch is tested before the on state, as it must answer while resynthesis is off. The
    // four controls can be reached only while it is on.
    if (switchArea.toFloat().contains (p))
        return kSwitchKey;
    if (processor == nullptr || ! resynthOn())
        return -1;
    // The pictures first, then the label rows; where columns overlap the left control wins.
    for (const auto* areas : { kPictures, kRows })
        for (int key = 0; key < kControls; ++key)
            if (areas[key].contains (p))
                return key;
    return -1;
}

juce::String ResynthBox::valueText (int key, float v)
{
    const auto signedText = [] (int n) { return (n > 0 ? "+" : "") + juce::String (n); };
    switch (key)
    {
        case kBodyAir:
        {
            // The range -1..1 maps to 0..100 percent of air: 0.5 gives 75 and prints 25/75. Body
            // is taken from the rounded air, so the two numbers add up to 100.
            const int air = roundHalfEven (50.0f * v + 50.0f);
            return juce::String (100 - air) + "/" + juce::String (air);
        }
        case kSnap:
            // The stored factor 1 is the neutral point: 1.25 prints +25%, 0 prints -100%, and 1
            // itself prints 0% with no sign.
            return signedText (roundHalfEven (100.0f * (v - 1.0f))) + "%";
        case kDensity:
            return juce::String (roundHalfEven (100.0f * v)) + "%";
        case kFormant:
            return signedText (roundHalfEven (v)) + " ST";
        default:
            return {};
    }
}

//==============================================================================
void ResynthBox::endGesture()
{
    if (gesture != nullptr)
        gesture->endChangeGesture();
    // Clearing the pointer lets mouseDown, mouseUp and the destructor all call this without ending
    // one gesture twice.
    gesture = nullptr;
}

void ResynthBox::mouseMove (const juce::MouseEvent& e) { hoverTracker.pointerAt (e.position); }

void ResynthBox::mouseExit (const juce::MouseEvent&) { hoverTracker.pointerLeft(); }

void ResynthBox::mouseDown (const juce::MouseEvent& e)
{
    if (processor == nullptr)
        return;
    const int key = keyAt (e.position);
    if (key == kSwitchKey)
    {
        // The switch is one complete gesture and leaves dragKey alone, so moving the mouse after
        // this press drags nothing.
        setParameterWithGesture (processor->parameters, "resynth" + juce::String (track()), resynthOn() ? 0.0f : 1.0f);
        repaint();
    }
    else if (key >= 0 && key < kControls)
    {
        dragKey = key;
        pressPos = e.position;
        startValue = value (kControlTable[(size_t) key].id);
        // Must run before gesture is overwritten, or an earlier gesture would never get its end
        // call.
        endGesture();
        // The parameter is fixed here for the whole drag, so the edit stays with the track that
        // was pressed even if the selection changes meanwhile.
        gesture = parameter (kControlTable[(size_t) key].id);
        if (gesture != nullptr)
            gesture->beginChangeGesture();
        repaint();
    }
}

void ResynthBox::mouseDrag (const juce::MouseEvent& e)
{
    if (dragKey < 0 || dragKey >= kControls)
        return;
    const auto& c = kControlTable[(size_t) dragKey];
    const float span = c.max - c.min;
    // Screen y grows downwards, so the vertical difference is reversed to make an upward drag
    // raise the value.
    const float moved = c.sideways ? e.position.x - pressPos.x : pressPos.y - e.position.y;
    // Measured from the press, not from the last event, so rounding does not build up. BODY/AIR
    // from 0 dragged 30 px right gives 30 / 120 x 2 = 0.5.
    float v = juce::jlimit (c.min, c.max, startValue + moved / c.throwPixels * span);
    // The zone scales with the range: within 0.06 of 0 for BODY/AIR and within 0.72 semitones of 0
    // for FORMANT. DENSITY has its default at the top, so it catches from just above 0.97 upwards.
    if (std::abs (v - c.defaultValue) < kSnapZone * span)
        v = c.defaultValue;
    if (gesture != nullptr)
        gesture->setValueNotifyingHost (gesture->convertTo0to1 (v));
    repaint();
}

void ResynthBox::mouseUp (const juce::MouseEvent& e)
{
    endGesture();
    dragKey = -1;
    // Mouse moves are not reported while a button is down, so the hover is looked up again at the
    // point of release.
    hoverTracker.pointerAt (e.position);
    repaint(); // the released control drops its drag light even when the pointer stays on it
}

void ResynthBox::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (processor == nullptr)
        return;
    const int key = keyAt (e.position);
    // A miss, or a control out of reach because resynthesis is off, leaves the parameters
    // untouched.
    if (key < 0 || key >= kControls)
        return;
    const auto& c = kControlTable[(size_t) key];
    setParameterWithGesture (processor->parameters, c.id + juce::String (track()), c.defaultValue);
    repaint();
}

//==============================================================================
const ResynthBox::PolkaDots& ResynthBox::polkaDots()
{
    // The static is filled on the first call and shared from then on, so the nested searches below
    // do not run on each repaint.
    static const PolkaDots layout = []
    {
        constexpr int kDotRows = 5, kHalfSteps = 18;
        PolkaDots field;
        std::vector<std::pair<int, int>> keys; // the mirror key of each group, in order of first appearance
        for (int r = 0; r < kDotRows; ++r)
        {
            // Rows 0, 2 and 4 hold nine dots on odd half-steps, rows 1 and 3 ten on even ones.
            for (int j = r % 2 == 0 ? 1 : 0; j <= kHalfSteps; j += 2)
            {
                // Folding both coordinates gives a dot and its mirror images the same key: j 1 and
                // 17 in rows 0 and 4 all become (1, 0), a group of four. The dot at j 9, row 2 is
                // its own mirror and stands alone.
                const std::pair<int, int> key { std::min (j, kHalfSteps - j), std::min (r, kDotRows - 1 - r) };
                auto found = std::find (keys.begin(), keys.end(), key);
                if (found == keys.end())
                {
                    keys.push_back (key);
                    field.groups.emplace_back();
                    found = keys.end() - 1;
                }
                // Groups store indices into dots. The index is taken before the dot is appended,
                // when the size equals the place it is about to get, so these two lines cannot
                // swap.
                field.groups[(size_t) (found - keys.begin())].push_back ((int) field.dots.size());
                field.dots.push_back ({ 4 + 4 * j, 4 + 7 * r });
            }
        }

        // Squared whole-number distances compare the same way as real ones, and ties between
        // groups stay exact.
        const auto squared = [&] (int a, int bx, int by)
        {
            const int dx = field.dots[(size_t) a].x - bx, dy = field.dots[(size_t) a].y - by;
            return dx * dx + dy * dy;
        };
        std::vector<std::vector<int>> unplaced = field.groups, placed;
        // The centre dot's group first ...
        size_t first = 0;
        // The centre of the field is 4 + 4 x 9 = 40 across and 4 + 7 x 2 = 18 down. One dot per
        // group is enough to test, because mirror images lie equally far from it.
        for (size_t g = 1; g < unplaced.size(); ++g)
            if (squared (unplaced[g][0], 40, 18) < squared (unplaced[first][0], 40, 18))
                first = g;
        placed.push_back (unplaced[first]);
        unplaced.erase (unplaced.begin() + (std::ptrdiff_t) first);
        // ... then each time the group farthest from every dot already shown, the earlier one on a tie.
        while (! unplaced.empty())
        {
            size_t best = 0;
            // Starting below zero means the first group is accepted, as a squared distance is at
            // least 0.
            int bestGap = -1;
            for (size_t g = 0; g < unplaced.size(); ++g)
            {
                // A group's gap is the distance from its nearest dot to the nearest dot already
                // placed; the group with the largest gap goes next.
                int gap = std::numeric_limits<int>::max();
                for (const int dot : unplaced[g])
                    for (const auto& group : placed)
                        for (const int other : group)
                            gap = std::min (gap,
                                            squared (dot, field.dots[(size_t) other].x, field.dots[(size_t) other].y));
                if (gap > bestGap)
                {
                    bestGap = gap;
                    best = g;
                }
            }
            placed.push_back (unplaced[best]);
            // erase keeps the remaining groups in order, which the rule for ties depends on. It
            // also shortens the list on each pass, so the loop ends.
            unplaced.erase (unplaced.begin() + (std::ptrdiff_t) best);
        }
        field.groups = std::move (placed);
        return field;
    }();
    return layout;
}

//==============================================================================
void ResynthBox::paint (juce::Graphics& g)
{
    if (processor == nullptr)
        return;
    const bool on = resynthOn();
    const float values[] = { value ("bodyAir"), value ("snap"), value ("density"), value ("formant") };
    const boxgfx::ScopedGraphInk teal (kInk);
    // offFade 0 gives full strength and 1 gives 0.35; the label rows and pictures multiply their
    // opacity by this.
    const float vis = 1.0f - (1.0f - kOffOpacity) * offFade;
    const int hot = dragKey == -1 ? hoverKey : -1;
    const auto touched = [&] (int key) { return hot == key || dragKey == key; };

    // The switch and its title, never faded: they are how the box is turned back on.
    const bool switchHot = hot == kSwitchKey;
    const juce::Rectangle<float> pill (12.0f, 11.0f, 18.0f, 10.0f);
    if (on)
    {
        g.setColour (boxgfx::inkFaded (switchHot ? 1.0f : 0.9f));
        g.fillRoundedRectangle (pill, 5.0f);
        g.setColour (juce::Colour (0xff151515));
        g.fillEllipse (22.0f, 13.0f, 6.0f, 6.0f);
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (switchHot ? 0x1a : 0x0f)));
        g.fillRoundedRectangle (pill, 5.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (switchHot ? 0x57 : 0x38)));
        g.drawRoundedRectangle (12.5f, 11.5f, 17.0f, 9.0f, 5.0f, 1.0f);
        g.setColour (juce::Colour (switchHot ? 0xdbdddddd : 0x9edddddd));
        g.fillEllipse (14.0f, 13.0f, 6.0f, 6.0f);
    }
    g.setFont (OrvaneLookAndFeel::rubikFont (10.0f));
    g.setColour (juce::Colour (on ? 0xffececec : (switchHot ? 0xdbdddddd : 0xb2dddddd)));
    g.drawText ("RESYNTHESIZE", juce::Rectangle<float> (37.0f, 8.0f, 115.0f, 16.0f), juce::Justification::centredLeft,
                false);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    g.fillRect (juce::Rectangle<float> (12.0f, 30.0f, (float) getWidth() - 24.0f, 1.0f));

    // Label rows: the name on the left, the value on the right.
    g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
    for (int key = 0; key < kControls; ++key)
    {
        const juce::Rectangle<float> row (key % 2 == 0 ? 12.0f : 100.0f, key < 2 ? 31.0f : 93.0f, 80.0f, 12.0f);
        g.setColour (boxgfx::withAlphaFactor (juce::Colour (0xffececec), vis));
        g.drawText (kControlTable[(size_t) key].label, row, juce::Justification::centredLeft, false);
        const bool bright = hoverKey == key || dragKey == key;
        g.setColour (boxgfx::withAlphaFactor (juce::Colour (0xffe8d4a8), vis * (bright ? 1.0f : 0.8f)));
        g.drawText (valueText (key, values[key]), row, juce::Justification::centredRight, false);
    }

    // BODY/AIR: the air's rising shelf over the body's falling bars; b runs from all body (0) to all air (1).
    {
        const float b = 0.5f * values[kBodyAir] + 0.5f;
        pictureBackground (g, { 10.0f, 44.0f, 84.0f, 40.0f }, vis);
        juce::Path air;
        air.startNewSubPath (12.0f, 82.0f);
        for (int i = 0; i <= 80; ++i)
        {
            // An S-curve with its middle at 0.55 of the width: about 0.007 at the left edge and
            // 0.98 at the right.
            const float s = 1.0f / (1.0f + std::exp (-9.0f * ((float) i / 80.0f - 0.55f)));
            // With all air the right end rises about 32 px, and with all body b is 0 and the shelf
            // lies flat on the baseline.
            air.lineTo (12.0f + (float) i, 82.0f - 36.0f * b * (0.12f + 0.78f * s));
        }
        air.lineTo (92.0f, 82.0f);
        air.closeSubPath();
        g.setColour (boxgfx::inkFaded (vis * (0.06f + 0.14f * b + (touched (kBodyAir) ? 0.06f : 0.0f))));
        g.fillPath (air);
        g.setColour (boxgfx::inkFaded (vis * (0.3f + 0.35f * (1.0f - b))));
        fillBars (g, 16.0f, 82.0f,
                  [b] (int i)
                  {
                      const float ripple = std::sin (2.3f * (float) i + 0.7f);
                      // The squared ripple varies a bar between 0.82 and 1 of its height, the
                      // slope falls from 0.95 at the first bar to about 0.21 at the last, and the
                      // final factor shrinks the bars to nothing at all air.
                      return (0.82f + 0.18f * ripple * ripple) * (0.95f - 0.8f * (float) i / 14.0f) * (1.0f - b) *
                             36.0f;
                  });
    }

    // SNAP: the plain decay and the decay with its attack lifted (or cut) by the snap.
    {
        pictureBackground (g, { 98.0f, 44.0f, 84.0f, 40.0f }, vis);
        const float snap = values[kSnap];
        // Snap 0, 1 and 2 give k of -1, 0 and 3, so the attack starts at 0, 1 or 4 times the plain
        // level. The two halves meet at 0, so the picture does not jump at the default.
        const float k = snap <= 1.0f ? snap - 1.0f : 3.0f * (snap - 1.0f);
        // The quarter scales the largest lift, 4, to full height at y = 48. The plain decay starts
        // at level 1, whose root gives half of that, y = 64.5.
        const auto levelY = [] (float level) { return 81.0f - 33.0f * std::sqrt (std::min (1.0f, 0.25f * level)); };
        juce::Path area, plain, snapped;
        area.startNewSubPath (100.0f, 82.0f);
        for (int i = 0; i <= 80; ++i)
        {
            const float t = 120.0f * (float) i / 80.0f;
            // The plain decay falls 14 dB across the picture, ending near 0.2 of its starting
            // level.
            const float e = std::pow (10.0f, -14.0f * t / 120.0f / 20.0f);
            // The lift dies away within the first part of the decay, so the two lines converge to
            // the right. The floor at 0 keeps a negative level out of the square root in levelY.
            const float lifted = std::max (0.0f, 1.0f + k * std::exp (-t / 12.0f)) * e;
            const float x = 100.0f + (float) i;
            area.lineTo (x, levelY (lifted));
            if (i == 0)
            {
                plain.startNewSubPath (x, levelY (e));
                snapped.startNewSubPath (x, levelY (lifted));
            }
            else
            {
                plain.lineTo (x, levelY (e));
                snapped.lineTo (x, levelY (lifted));
            }
        }
        area.lineTo (180.0f, 82.0f);
        area.closeSubPath();
        g.setColour (boxgfx::inkFaded (vis * (touched (kSnap) ? 0.16f : 0.10f)));
        g.fillPath (area);
        g.setColour (boxgfx::inkFaded (vis * 0.22f));
        g.strokePath (plain, juce::PathStrokeType (1.0f));
        g.setColour (boxgfx::inkFaded (vis * (touched (kSnap) ? 0.95f : 0.75f)));
        g.strokePath (snapped, juce::PathStrokeType (1.4f));
    }

    // DENSITY: the dot field, filled group by group; never empty, so the picture still reads at 0.
    {
        pictureBackground (g, { 10.0f, 106.0f, 84.0f, 40.0f }, vis);
        const auto& field = polkaDots();
        // The layout holds 3 x 9 + 2 x 10 = 47 dots, and this factor must match it. A density of
        // 0.5 gives 23.5, which rounds to the even 24.
        int count = std::max (1, roundHalfEven (47.0f * values[kDensity]));
        g.setColour (touched (kDensity) ? lightInk (vis * 0.85f) : boxgfx::inkFaded (vis * 0.62f));
        // The count can run out inside a group, so density adds single dots and the pattern is not
        // symmetric at every setting. Drawing in group order keeps the lit dots spread out at low
        // values.
        for (const auto& group : field.groups)
            for (const int index : group)
                if (count-- > 0)
                {
                    const auto& dot = field.dots[(size_t) index];
                    g.fillEllipse (12.0f + (float) dot.x - 1.5f, 108.0f + (float) dot.y - 1.5f, 3.0f, 3.0f);
                }
    }

    // FORMANT: a spectrum with a main peak and a side peak, shifted across by the formant.
    {
        pictureBackground (g, { 98.0f, 106.0f, 84.0f, 40.0f }, vis);
        // The main peak sits in the middle at 0 and moves to 0.08 or 0.92 of the width at -12 or
        // +12, so it stays inside the picture.
        const float m = 0.5f + 0.42f * values[kFormant] / 12.0f;
        const auto shape = [] (float u)
        {
            // u is the distance from the main peak, in widths; the narrower side peak follows 0.33
            // to its right. The constant 0.15 keeps bars visible far from both peaks.
            const float main = u / 0.2f, side = (u - 0.33f) / 0.12f;
            return std::min (1.0f, 0.15f + 0.72f * std::exp (-main * main) + 0.22f * std::exp (-side * side));
        };
        g.setColour (boxgfx::inkFaded (vis * 0.5f));
        fillBars (g, 104.0f, 144.0f, [&] (int i) { return shape ((float) i / 13.0f - m) * 32.0f; });
        juce::Path curve;
        for (int x = 0; x <= 80; ++x)
        {
            // The offset of 4 and the width of 72 match the bars, which start at x = 104, so curve
            // and bars sample the same shape. With its base at 142 against 144, the curve runs 2
            // px above the bar tops.
            const juce::Point<float> p (100.0f + (float) x, 142.0f - 32.0f * shape (((float) x - 4.0f) / 72.0f - m));
            if (x == 0)
                curve.startNewSubPath (p);
            else
                curve.lineTo (p);
        }
        g.setColour (touched (kFormant) ? lightInk (vis * 0.8f) : boxgfx::inkFaded (vis * 0.45f));
        g.strokePath (curve, juce::PathStrokeType (1.2f));
    }
}
