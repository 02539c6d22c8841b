/*
 * Shows a question box over a dimmed background and reports a yes through a callback. The state is
 * kind: open() sets it together with the track and starts the timer, and close() puts both back.
 * Agreeing to leave or replace closes the box and calls back at once, while agreeing to generate
 * first runs a timed calculating stage that ends in timerCallback(). Declining just closes, with
 * no callback. The layout isn't stored: box() and button() work it out from the text each time,
 * for painting and mouse hits alike, so what is drawn and what is clicked agree.
 */
#include "ui/sample/SlicePrompt.h"
#include <cmath>
#include "ui/OrvaneLookAndFeel.h"

namespace
{
using Palette = OrvaneLookAndFeel::Palette;

constexpr float kTitleSize = 10.0f;
constexpr float kLineSize = 9.0f;
constexpr int kMinBoxWidth = 190;
constexpr int kTextMargin = 28; // both sides of the widest line together
constexpr int kHintMargin = 40; // the hint panel's inset and its own padding
constexpr int kHintHeight = 38; // the panel and its gap below
constexpr int kButtonPadding = 10, kButtonGap = 10, kButtonHeight = 13, kButtonBottom = 19;
constexpr int kBarsPadding = 10; // around the amber word, and the two gaps beside it together
constexpr float kTitleTop = 6.0f, kLineHeight = 14.0f, kSecondLineOffset = 12.0f;
constexpr float kPanelInset = 8.0f, kPanelHeight = 32.0f;
constexpr float kBlockWidth = 6.0f, kBlockHeight = 9.0f, kBlockGap = 3.0f;
constexpr double kBlinkPeriod = 0.5; // the CALCULATING block blinks twice a second

const juce::String kHintFirst = "SLICES SOUNDING OFF?";
const juce::String kHintAdjust = "ADJUST";
const juce::String kHintBars = "BARS";
const juce::String kHintRest = "TO MATCH THE LOOP'S LENGTH";

constexpr juce::uint32 kDim = 0x8c0b0b0b;
constexpr juce::uint32 kBoxFill = 0xff0e0e0e;

// Cream taken a third of the way to the text grey: the prompt's one colour.
juce::Colour accentColour()
{
    return juce::Colour (Palette::cream).interpolatedWith (juce::Colour (Palette::text), 0.35f);
}

// The size passed here must be the one the text is drawn with, since the box, the buttons and the
// centred groups are all laid out from this width.
float widthOf (float size, const juce::String& text)
{
    return OrvaneLookAndFeel::textWidth (OrvaneLookAndFeel::rubikFont (size), text);
}

// Halves away from zero, as the layout rounds its centred edges.
int roundAway (double value) { return (int) std::round (value); }
} // namespace

SlicePrompt::SlicePrompt()
{
    setWantsKeyboardFocus (true);
    setVisible (false);
}

// With showNow false the state is set and the timer runs, but visibility and stacking stay as they
// were. The detail text shown for replace is not set here.
void SlicePrompt::open (int newKind, int forTrack, bool showNow)
{
    kind = newKind;
    track = forTrack;
    hover = -1;
    phase = 0.0;
    if (showNow)
    {
        // Visible comes first because toFront (true) also asks for keyboard focus, which a
        // component that isn't showing cannot take.
        setVisible (true);
        toFront (true);
    }
    startTimer (kTickMs);
    repaint();
}

// Wipes track and kind without calling back, so a caller that still needs either must copy it
// first.
void SlicePrompt::close()
{
    track = -1;
    kind = hidden;
    stopTimer();
    setVisible (false);
}

//==============================================================================
juce::String SlicePrompt::title() const
{
    switch (kind)
    {
        case generate:
            return "GENERATE SLICE POINTS + MAP TO SEQUENCER?";
        case calculating:
            return "CALCULATING";
        case leave:
            return "LEAVE SLICE MODE?";
        case replace:
            return "REPLACE SAMPLE?";
        default:
            return {};
    }
}

juce::String SlicePrompt::secondLine() const
{
    if (kind == leave)
        return "SLICES AND SEQUENCE WILL BE LOST";
    if (kind == replace)
        return detail;
    return {};
}

juce::String SlicePrompt::buttonLabel (int index) const
{
    static const char* const kLabels[][2] = { { "YES", "NO" }, { "LEAVE", "STAY" }, { "REPLACE", "KEEP" } };
    // Every kind other than generate and leave falls to the REPLACE row, so callers check
    // hasButtons() first.
    const int row = kind == generate ? 0 : kind == leave ? 1 : 2;
    return kLabels[row][index == 0 ? 0 : 1];
}

// The width is the widest line plus its margin, never under the minimum. A title 150.2 wide gives
// 151 + 28 = 179, so 190 is used; one 201.3 wide gives 230.
juce::Rectangle<int> SlicePrompt::box() const
{
    const auto fitted = [] (float textWidth, int margin) { return (int) std::ceil (textWidth) + margin; };
    int width = juce::jmax (kMinBoxWidth, fitted (widthOf (kTitleSize, title()), kTextMargin));
    if (kind == leave || kind == replace)
        width = juce::jmax (width, fitted (widthOf (kLineSize, secondLine()), kTextMargin));
    if (showsHint())
    {
        // The padding counts twice: 10 inside the outline around the amber word, and 10 for the
        // two gaps of 5 beside it. paintHint() spaces the line the same way, so the two must
        // change together.
        const float second = widthOf (kTitleSize, kHintAdjust) + widthOf (kTitleSize, kHintBars) + kBarsPadding +
                             widthOf (kTitleSize, kHintRest) + kBarsPadding;
        width = juce::jmax (width, fitted (juce::jmax (widthOf (kTitleSize, kHintFirst), second), kHintMargin));
    }

    // Title alone, title with buttons, and title with second line and buttons; the last step, 46
    // to 58, equals kSecondLineOffset.
    int height = kind == calculating ? 26 : kind == generate ? 46 : 58;
    if (showsHint())
        height += kHintHeight;

    return { roundAway ((getWidth() - width) / 2.0), roundAway ((getHeight() - height) / 2.0), width, height };
}

juce::Rectangle<int> SlicePrompt::button (int index) const
{
    // The empty rectangle contains no point, so an index without a button can never be hit.
    if (! hasButtons() || index < 0 || index > 1)
        return {};
    const auto b = box();
    const int first = (int) std::ceil (widthOf (kTitleSize, buttonLabel (0))) + kButtonPadding;
    const int second = (int) std::ceil (widthOf (kTitleSize, buttonLabel (1))) + kButtonPadding;
    // Centres the pair as one group. With the box centre at 195 and widths 30 and 26, left is 195
    // - 66 / 2 = 162, and the second button runs from 202 to 228.
    const int left = roundAway (b.getX() + b.getWidth() / 2.0 - (first + kButtonGap + second) / 2.0);
    const int top = b.getBottom() - kButtonBottom;
    return index == 0 ? juce::Rectangle<int> (left, top, first, kButtonHeight)
                      : juce::Rectangle<int> (left + first + kButtonGap, top, second, kButtonHeight);
}

// Gives 0 for the accepting button, 1 for the declining one and -1 elsewhere, including the gap
// between them.
int SlicePrompt::buttonAt (juce::Point<float> position) const
{
    if (! hasButtons())
        return -1;
    for (int i = 0; i < 2; ++i)
        if (button (i).toFloat().contains (position))
            return i;
    return -1;
}

//==============================================================================
void SlicePrompt::paint (juce::Graphics& g)
{
    if (kind == hidden)
        return;
    const auto accent = accentColour();
    g.fillAll (juce::Colour (kDim));

    const auto b = box().toFloat();
    g.setColour (juce::Colour (kBoxFill));
    g.fillRect (b);
    // The cast selects the overload that takes alpha from 0 to 255 instead of a float from 0 to 1;
    // 0xcc is 204, or 80 percent.
    g.setColour (accent.withAlpha ((juce::uint8) 0xcc));
    g.drawRect (b, 1.0f);

    const auto titleLine = juce::Rectangle<float> (b.getX(), b.getY() + kTitleTop, b.getWidth(), kLineHeight);
    g.setFont (OrvaneLookAndFeel::rubikFont (kTitleSize));
    g.setColour (accent);
    if (kind == calculating)
    {
        // Text and block are centred together; the block blinks while the slices are worked out.
        const float textWidth = widthOf (kTitleSize, title());
        const float left = titleLine.getCentreX() - (textWidth + kBlockGap + kBlockWidth) * 0.5f;
        // The two extra pixels leave room at the right edge and don't shift the text, which is
        // left-aligned.
        g.drawText (title(), titleLine.withX (left).withWidth (textWidth + 2.0f), juce::Justification::centredLeft,
                    false);
        // Lit for the first half of each period: at phase 0.6 the remainder is 0.1 and the block
        // shows, at 0.8 it is 0.3 and the block is dark.
        if (std::fmod (phase, kBlinkPeriod) < kBlinkPeriod * 0.5)
            g.fillRect (left + textWidth + kBlockGap, titleLine.getCentreY() - kBlockHeight * 0.5f, kBlockWidth,
                        kBlockHeight);
        return;
    }
    g.drawText (title(), titleLine, juce::Justification::centred, false);

    // Tracks where the text ends so the hint follows it: 20 below the box top with a title only,
    // 32 with a second line. For generate the panel then spans 24 to 56, and the buttons start at
    // 46 + 38 - 19 = 65.
    float below = titleLine.getBottom();
    if (kind == leave || kind == replace)
    {
        const auto line = titleLine.translated (0.0f, kSecondLineOffset);
        g.setFont (OrvaneLookAndFeel::rubikFont (kLineSize));
        g.setColour (accent.withAlpha ((juce::uint8) 0x99));
        g.drawText (secondLine(), line, juce::Justification::centred, false);
        below = line.getBottom();
    }
    if (showsHint())
        paintHint (g, { b.getX() + kPanelInset, below + 4.0f, b.getWidth() - 2.0f * kPanelInset, kPanelHeight },
                   accent);
    paintButtons (g, accent);
}

void SlicePrompt::paintHint (juce::Graphics& g, juce::Rectangle<float> panel, juce::Colour accent) const
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (panel, 2.0f);

    const auto font = OrvaneLookAndFeel::rubikFont (kTitleSize);
    g.setFont (font);
    g.setColour (accent);
    g.drawText (kHintFirst, panel.withHeight (16.0f).translated (0.0f, 1.0f), juce::Justification::centred, false);

    // "ADJUST [BARS] TO MATCH ...": the amber word sits in its own outline, the group centred in the panel.
    const float gap = kBarsPadding * 0.5f;
    const float adjust = widthOf (kTitleSize, kHintAdjust), bars = widthOf (kTitleSize, kHintBars);
    const float rest = widthOf (kTitleSize, kHintRest);
    const float barsBox = bars + kBarsPadding;
    // Start of the centred group. With widths 40, 28 and 160 and a centre of 200, the total is 40
    // + 5 + 38 + 5 + 160 = 248, so x starts at 76, the outline at 121 and the rest at 164.
    float x = panel.getCentreX() - (adjust + gap + barsBox + gap + rest) * 0.5f;
    const auto line = juce::Rectangle<float> (0.0f, panel.getY() + 16.0f, 0.0f, 14.0f);

    g.setColour (accent.withAlpha ((juce::uint8) 0xb2));
    g.drawText (kHintAdjust, line.withX (x).withWidth (adjust + 2.0f), juce::Justification::centredLeft, false);
    x += adjust + gap;
    const auto outline = line.withX (x).withWidth (barsBox).reduced (0.0f, 1.0f);
    g.setColour (juce::Colour (0xd9ffa000));
    // The stroke is centred on its path, so the half-pixel inset keeps the one-pixel line inside
    // the outline.
    g.drawRoundedRectangle (outline.reduced (0.5f), 2.0f, 1.0f);
    g.setColour (juce::Colour (Palette::amber));
    g.drawText (kHintBars, outline, juce::Justification::centred, false);
    x += barsBox + gap;
    g.setColour (accent.withAlpha ((juce::uint8) 0xb2));
    g.drawText (kHintRest, line.withX (x).withWidth (rest + 2.0f), juce::Justification::centredLeft, false);
}

void SlicePrompt::paintButtons (juce::Graphics& g, juce::Colour accent) const
{
    g.setFont (OrvaneLookAndFeel::rubikFont (kTitleSize));
    for (int i = 0; i < 2; ++i)
    {
        // The first answer is the lit one, unless the pointer offers the second.
        const bool filled = i == 0 ? hover != 1 : hover == 1;
        const auto area = button (i).toFloat();
        if (filled)
        {
            g.setColour (accent);
            g.fillRoundedRectangle (area, 2.0f);
        }
        // The lit button's label takes the box colour to stand out against the accent fill.
        g.setColour (filled ? juce::Colour (kBoxFill) : accent);
        g.drawText (buttonLabel (i), area, juce::Justification::centred, false);
    }
}

//==============================================================================
void SlicePrompt::mouseMove (const juce::MouseEvent& e) { hoverTracker.pointerAt (e.position); }

void SlicePrompt::mouseExit (const juce::MouseEvent&) { hoverTracker.pointerLeft(); }

// A press outside the box counts as declining. For leave and replace, a press inside the box but
// off both buttons does nothing.
void SlicePrompt::mouseDown (const juce::MouseEvent& e)
{
    if (! hasButtons())
        return; // hidden or calculating: nothing to answer
    const int on = buttonAt (e.position);
    const bool inBox = box().toFloat().contains (e.position);
    if (on == 1 || ! inBox)
    {
        close();
        return;
    }
    if (kind == generate)
        startCalculating(); // the whole box says yes
    else if (on == 0)
        answer();
}

bool SlicePrompt::keyPressed (const juce::KeyPress& key)
{
    // Keys held with a modifier are passed on, so shortcuts such as Ctrl+Return don't answer the
    // prompt.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (kind == generate)
            startCalculating();
        else if (kind == leave || kind == replace)
            answer();
        // Return is consumed even while calculating, when it has no effect.
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // The calculation cannot be cancelled: the key goes on to the window.
        if (kind == calculating)
            return false;
        if (kind != hidden)
            close();
        return true;
    }
    return false;
}

void SlicePrompt::timerCallback()
{
    if (kind == hidden)
    {
        stopTimer(); // closed from outside without its own close
        return;
    }
    // Phase counts seconds, for both the blink and the end of the calculating stage.
    phase += kPhaseStep;
    // Half a tick of slack: sixty steps of a thirtieth may sum to a hair under two seconds.
    if (kind == calculating && phase >= kCalculatingSeconds - kPhaseStep * 0.5)
    {
        // Copied because close() sets track to -1. Closing before the callback also means a prompt
        // opened from inside it isn't wiped afterwards.
        const int answered = track;
        close();
        if (onGenerateSlices)
            onGenerateSlices (answered);
        return;
    }
    repaint();
}

// The timer is already running from open(), so phase must restart here; otherwise time spent
// reading the question would shorten the calculating stage. The track is kept for the callback.
void SlicePrompt::startCalculating()
{
    kind = calculating;
    phase = 0.0;
    hover = -1;
    repaint();
}

// Both values are copied before close() resets them; without that, neither branch would match and
// the track would be -1. If the callback isn't set, the prompt simply closes.
void SlicePrompt::answer()
{
    const int answered = track;
    const int asked = kind;
    close();
    if (asked == leave && onLeaveSliceMode)
        onLeaveSliceMode (answered);
    else if (asked == replace && onReplaceSample)
        onReplaceSample (answered);
}
