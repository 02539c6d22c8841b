/*
 * Paints the panel afresh on each call from the processor's current values and the state that the
 * gestures leave in the box, chiefly hover and dragKey. paint() sets the ink and the font first,
 * since the helpers after it rely on both, then settles one "hot" key and hands it to the fader,
 * compressor and cell painters. Those are const and change nothing in the box, so a new value
 * shows up once a repaint is asked for. The static text and meter functions need no box or
 * processor.
 */
#include <cmath>

#include "processor/MasterComp.h"
#include "processor/PluginProcessor.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/panels/BoxGraphics.h"
#include "ui/panels/MasterBox.h"

// The master box drawn from the processor's parameters and master EQ: faders in the box's red graph ink scheme,
// the compressor's static curve with its knee ball, the master spectrum under the EQ graph, and the three cells.

namespace
{
using boxgfx::ink;
using boxgfx::text;
using boxgfx::white;
using boxgfx::wholeNumber;
using boxgfx::withAlphaFactor;
using Palette = OrvaneLookAndFeel::Palette;

constexpr float kDimmed = 0.12f; // a silenced track's faders
constexpr float kTrackBar = 4.0f, kMasterBar = 6.0f;

// The compressor curve spans -48 dB .. +6 dB in and out; its threshold falls to -30 dB at full amount, 4:1.
constexpr float kCurveFloorDb = -48.0f, kCurveSpanDb = 54.0f, kLowestThresholdDb = -30.0f, kRatio = 4.0f;
// The gain reduction that lights each square of the meter, right to left.
constexpr float kReductionSteps[MasterBox::kReductionSquares] = { 1.0f, 2.0f,  3.0f,  4.0f, 6.0f,
                                                                  8.0f, 10.0f, 12.0f, 15.0f };


// The alpha byte of a colour scaled by a factor, rounded and at most opaque.
juce::Colour scaledAlpha (juce::uint32 argb, float factor)
{
    const juce::Colour c (argb);
    // An alpha of 0x80 at the silenced factor 0.12 gives 128 x 0.12 = 15.36, so 15. The cap covers
    // the top end alone, so the factor must not be negative.
    const int alpha = juce::jmin (0xff, (int) std::nearbyint ((float) c.getAlpha() * factor));
    // The cast picks the byte overload of withAlpha; the float overload expects 0..1 instead.
    return c.withAlpha ((juce::uint8) alpha);
}

// The curve's height in the graph for a level in dB.
float curveY (juce::Rectangle<float> area, float db)
{
    // 0 dB gives 48 / 54 = 0.889, about 30 px up a 34 px graph. Levels outside -48..+6 dB are held
    // at the edges, so a large make-up gain flattens the curve at the top instead of drawing
    // outside the graph.
    const float n = juce::jlimit (0.0f, 1.0f, (db - kCurveFloorDb) / kCurveSpanDb);
    return area.getBottom() - n * area.getHeight();
}
} // namespace

int MasterBox::litReductionSquares (float reductionDb)
{
    int lit = 0;
    // The steps must stay in ascending order, because counting stops at the first one not reached:
    // 5 dB lights four squares. The bound is tested before the table is read, so 15 dB and more
    // ends at nine.
    while (lit < kReductionSquares && reductionDb >= kReductionSteps[lit])
        ++lit;
    return lit;
}

juce::String MasterBox::readoutText (float db)
{
    if (db <= kSilentBelowDb)
        return "-INF dB";
    // The plus starts above 0.5 dB, so 0.3 dB carries no sign while 3 dB reads +3 dB.
    return (db > 0.5f ? "+" : "") + wholeNumber (db) + " dB";
}

juce::String MasterBox::bufferText (float amount)
{
    const float ms = bufferMs (amount);
    // The switch is at 9.95 because one decimal would round from there to 10.0: 9.94 ms prints as
    // 9.9 ms, and longer times print whole, such as 20 ms.
    return (ms < 9.95f ? juce::String (ms, 1) : wholeNumber (ms)) + " ms";
}

void MasterBox::paint (juce::Graphics& g)
{
    // The helpers below use the processor without checking it, so this test has to come first.
    if (processor == nullptr)
        return;
    // This must stay a named local: it lives until paint returns, so it is still in place when the
    // helpers ask for ink colours.
    const boxgfx::ScopedGraphInk red { juce::Colour (Palette::red) };
    // paintCells reads this font back to measure its labels, so another font left set on the way
    // would move the values there.
    g.setFont (OrvaneLookAndFeel::rubikFont (9.0f));
    // During a drag the hover counts for nothing, so controls the pointer passes over stay dark.
    // The dragged control lights through the separate dragKey tests.
    const int hot = dragKey == kNone ? hover : kNone;

    text (g, "MIXER", { 12.0f, 4.0f, 60.0f, 13.0f }, juce::Colour (Palette::textBright));
    // The fader keys run without a gap from 910 to 918, so subtracting kFirstFader gives the slot
    // faderDb expects, 8 being the master. A dragged fader wins over a hovered one, and dragging
    // anything else shows no readout.
    const int shownFader = dragKey >= kFirstFader && dragKey <= kMasterFader ? dragKey
                           : hot >= kFirstFader && hot <= kMasterFader       ? hot
                                                                             : kNone;
    if (shownFader != kNone)
        text (g, readoutText (faderDb (shownFader - kFirstFader)), { 60.0f, 4.0f, 120.0f, 13.0f },
              juce::Colour (0xe6e8d4a8), juce::Justification::centredRight);
    g.setColour (white (0x12));
    // The track cells end at 12 + 15 x 8 = 132 and the master's begins at 144, so this line stands
    // midway between them.
    g.fillRect (138.0f, 21.0f, 1.0f, 49.0f);

    paintFaders (g, hot);

    g.setColour (white (0x12));
    g.fillRect (12.0f, 74.0f, (float) getWidth() - 24.0f, 1.0f);
    paintCompressor (g, hot);

    text (g, "EQ", { 12.0f, 78.0f, 40.0f, 13.0f }, juce::Colour (Palette::textBright));
    // The graph receives the box's keys unfiltered. That works because its handles and background
    // use 0..3 and 9, while the box's own keys start at 10. A null spectrum pointer stands for a
    // hidden analyzer.
    boxgfx::paintEqGraph (g, processor->effects.masterEq, graphArea, hot, dragKey, 1.0f, 6.0f,
                          analyzer.visible ? &analyzer.columns : nullptr);

    g.setColour (white (0x12));
    g.fillRect (12.0f, 149.0f, (float) getWidth() - 24.0f, 1.0f);
    g.fillRect (69.0f, 155.0f, 1.0f, 12.0f);
    g.fillRect (127.0f, 155.0f, 1.0f, 12.0f);
    paintCells (g, hot);
}

void MasterBox::paintFaders (juce::Graphics& g, int hot) const
{
    const auto& tracks = processor->paramPtrs.tracks;
    // A missing parameter pointer counts as off. Relaxed loads are enough, since each flag is read
    // alone and orders no other data.
    const auto on = [] (const std::atomic<float>* v)
    { return v != nullptr && v->load (std::memory_order_relaxed) > 0.5f; };
    bool anySolo = false;
    // This has to finish before the faders are drawn: a solo on the last track dims the first one
    // too.
    for (const auto& t : tracks)
        anySolo = anySolo || on (t.solo);
    const int selected = selectedTrack();
    const float zeroDbY = kFaderBottom - positionOfDb (0.0f) * kFaderHeight;

    // The loop runs one past the tracks, and that last pass is the master. slotTrack has no entry
    // for it, hence the isMaster test before each track lookup.
    for (int slot = 0; slot <= kFaders; ++slot)
    {
        const bool isMaster = slot == kFaders;
        const int key = kFirstFader + slot;
        const int track = isMaster ? -1 : slotTrack[(size_t) slot];
        const bool active = hot == key || dragKey == key;
        const bool isSelected = ! isMaster && track == selected;
        bool isSilenced = false;
        // While any track is soloed the mutes are ignored: a track both soloed and muted draws at
        // full strength, and an unmuted one without solo is dimmed.
        if (! isMaster)
            isSilenced = anySolo ? ! on (tracks[track].solo) : on (tracks[track].mute);
        const float dim = isSilenced ? kDimmed : 1.0f;
        const float barWidth = isMaster ? kMasterBar : kTrackBar;
        const auto cell = isMaster ? juce::Rectangle<float> (144.0f, kFaderTop, 36.0f, kFaderHeight)
                                   : juce::Rectangle<float> (kFaderLeft + kFaderPitch * (float) slot, kFaderTop,
                                                             kFaderPitch, kFaderHeight);
        // The groove sits on a whole pixel's centre so its 1 px edges stay crisp.
        const float grooveX = std::floor (cell.getCentreX() + 0.5f) + 0.5f - barWidth * 0.5f;

        g.setColour (withAlphaFactor (juce::Colours::white, (active ? 0.10f : 0.06f) * dim));
        g.fillRoundedRectangle (grooveX, kFaderTop, barWidth, kFaderHeight, 1.0f);
        g.setColour (withAlphaFactor (juce::Colours::white, 0.22f * dim));
        g.fillRect (grooveX - 3.0f, zeroDbY - 0.5f, 2.0f, 1.0f);

        const float barHeight = positionOfDb (faderDb (slot)) * kFaderHeight;
        // Less than half a pixel of bar, about 0.015 of the 34 px travel, is left out, so a silent
        // fader shows its bare groove.
        if (barHeight > 0.5f)
        {
            g.setColour (withAlphaFactor (juce::Colour (isSelected ? Palette::textBright : Palette::text),
                                          (active ? 0.96f : 0.80f) * dim));
            g.fillRoundedRectangle (grooveX, kFaderBottom - barHeight, barWidth, barHeight, 1.0f);
        }

        juce::uint32 labelColour = isMaster ? 0xd1dddddd : 0x80dddddd;
        if (isSelected)
            labelColour = Palette::textBright;
        else if (! isMaster && hot == kFirstStrip + slot)
            labelColour = 0xdbdddddd;
        const auto labelArea = isMaster ? juce::Rectangle<float> (144.0f, 58.0f, 36.0f, 12.0f)
                                        : juce::Rectangle<float> (cell.getX(), 58.0f, kFaderPitch, 12.0f);
        // The number is the slot's position, not its track index, so it stays 1 to 8 from left to
        // right after the tabs are reordered.
        text (g, isMaster ? juce::String ("MASTER") : juce::String (slot + 1), labelArea,
              scaledAlpha (labelColour, dim), juce::Justification::centred);
    }
}

void MasterBox::paintCompressor (juce::Graphics& g, int hot) const
{
    const bool compOn = param ("compOn") > 0.5f;
    const float amount = param ("comp");
    const bool switchHot = hot == kCompSwitch;

    if (compOn)
    {
        g.setColour (withAlphaFactor (juce::Colour (Palette::red), switchHot ? 1.0f : 0.9f));
        g.fillRoundedRectangle (100.0f, 80.0f, 16.0f, 9.0f, 4.5f);
        g.setColour (juce::Colour (Palette::card));
        g.fillEllipse (109.0f, 82.0f, 5.0f, 5.0f);
    }
    else
    {
        g.setColour (white (switchHot ? 0x1a : 0x0f));
        g.fillRoundedRectangle (100.0f, 80.0f, 16.0f, 9.0f, 4.5f);
        g.setColour (white (switchHot ? 0x57 : 0x38));
        // The outline is inset by half a pixel so that its 1 px stroke, centred on the path,
        // covers whole pixels.
        g.drawRoundedRectangle (100.5f, 80.5f, 15.0f, 8.0f, 4.5f, 1.0f);
        g.setColour (juce::Colour (switchHot ? 0xdbdddddd : 0x9edddddd));
        g.fillEllipse (102.0f, 82.0f, 5.0f, 5.0f);
    }
    text (g, "COMP", { 122.0f, 78.0f, 58.0f, 13.0f },
          compOn ? juce::Colour (Palette::textBright)
                 : withAlphaFactor (juce::Colour (Palette::textBright), switchHot ? 1.0f : 0.85f));

    const bool amountActive = hot == kCompAmount || dragKey == kCompAmount;
    text (g, wholeNumber (100.0f * amount) + "%", compAmountArea,
          withAlphaFactor (juce::Colour (Palette::cream), (amountActive ? 1.0f : 0.8f) * (compOn ? 1.0f : 0.4f)),
          juce::Justification::centredRight);

    // The static curve: unity up to the threshold, 4:1 above it, lifted by the make-up gain.
    {
        // The picture is composed at full strength and then faded as one, so overlapping fill,
        // line and ball do not show through each other when the compressor is off. It must be
        // matched by endTransparencyLayer below.
        g.beginTransparencyLayer (compOn ? 1.0f : 0.4f);
        const auto area = compGraphArea;
        g.setColour (white (0x08));
        g.fillRoundedRectangle (area.expanded (2.0f), 4.0f);
        g.setColour (white (0x0f));
        // Both axes span the same range, so output equal to input runs corner to corner.
        g.drawLine (area.getX(), area.getBottom(), area.getRight(), area.getY(), 1.0f);

        const float threshold = kLowestThresholdDb * amount;
        const float makeup = MasterComp::makeupDb (amount);
        const bool curveActive = hot == kCompCurve || dragKey == kCompCurve || amountActive;
        boxgfx::Ball ball;
        // No limit is needed across: for amounts of 0..1 the threshold runs from 0 to -30 dB,
        // which puts the ball between 71.1 and 26.7 px into the 80 px graph.
        ball.centre = { area.getX() + (threshold - kCurveFloorDb) / kCurveSpanDb * area.getWidth(),
                        curveY (area, threshold + makeup) };
        ball.radius = curveActive ? 3.5f : 2.5f;
        ball.hot = curveActive;

        juce::Path curve;
        bool penDown = false;
        const int columns = (int) area.getWidth();
        for (int j = 0; j <= columns; ++j)
        {
            const float in = (float) j / area.getWidth() * kCurveSpanDb + kCurveFloorDb;
            // At amount 0.5 the threshold is -15 dB, so 0 dB in gives -15 + 15 / 4 = -11.25 dB
            // before the make-up gain.
            const float out = (in <= threshold ? in : threshold + (in - threshold) / kRatio) + makeup;
            const juce::Point<float> point { area.getX() + (float) j, curveY (area, out) };
            g.setColour (ink (0x1a));
            // The shading is drawn before the ball test, so it continues under the ball where the
            // line breaks off.
            g.fillRect (point.x, point.y, 1.0f, area.getBottom() - point.y);
            // The line stops short of the ball so the ball reads as a handle on it.
            if (point.getDistanceFrom (ball.centre) <= ball.radius)
            {
                // Lifting the pen makes the next point beyond the ball open a new sub-path;
                // otherwise a straight line would cross the gap.
                penDown = false;
                continue;
            }
            if (penDown)
                curve.lineTo (point);
            else
                curve.startNewSubPath (point);
            penDown = true;
        }
        g.setColour (ink (0x80));
        g.strokePath (curve, juce::PathStrokeType (1.2f));
        boxgfx::drawBall (g, ball, 1.0f);
        g.endTransparencyLayer();
    }

    // The gain-reduction meter stays at full strength with the compressor off: it shows what the bus does.
    const int lit = litReductionSquares (shownGr);
    for (int k = 0; k < kReductionSquares; ++k)
    {
        g.setColour (k < lit ? juce::Colour (0xbfffa000) : white (0x0f));
        // Square 0 is the rightmost at x = 176 and square 8 sits at 176 - 44 = 132, so the lit run
        // grows leftwards.
        g.fillRoundedRectangle (176.0f - 5.5f * (float) k, 132.0f, 4.0f, 4.0f, 1.0f);
    }
}

void MasterBox::paintCells (juce::Graphics& g, int hot) const
{
    const auto font = g.getCurrentFont();
    const auto cell = [&] (const juce::String& label, const juce::String& value, juce::Rectangle<float> area, int key,
                           juce::Colour labelColour)
    {
        text (g, label, area, labelColour);
        // The value starts 4 px after the measured label, and withLeft keeps the cell's right
        // edge, so a longer label leaves less room for its value.
        const float valueX = area.getX() + font.getStringWidthFloat (label) + 4.0f;
        const bool active = hot == key || dragKey == key;
        text (g, value, area.withLeft (valueX), withAlphaFactor (juce::Colour (Palette::cream), active ? 1.0f : 0.8f));
    };
    const juce::Colour caption (Palette::textBright);
    // FDBK can be locked per step: its label glows with the lockable knobs.
    const auto fdbkLabel = caption.interpolatedWith (
        juce::Colour (Palette::amber).withMultipliedBrightness (lockBreath), lockLit);

    cell ("DRIVE", wholeNumber (100.0f * param ("masterDrive")) + "%", driveArea, kDriveCell, caption);
    cell ("FDBK", wholeNumber (100.0f * currentFeedback()) + "%", fdbkArea, kFeedbackCell, fdbkLabel);
    cell ("BFR", bufferText (param ("masterBfr")), bfrArea, kBufferCell, caption);
}
