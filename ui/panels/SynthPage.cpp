/*
 * Draws the drum synthesis page and turns presses and keys into callbacks. layout() is the one
 * source of geometry: partAt() searches it for mouse presses and paint() draws from it, so what is
 * seen and what answers stay in step. Which buttons are live depends on hasSound(), busy and
 * saved, tested in the mouse and key handlers and again in paint(), so a change to one rule has to
 * be made in both. A PREVIEW press also starts a timer that runs down pulse and flash, then stops
 * itself.
 */
#include "ui/panels/SynthPage.h"
#include "synthesis/DrumSound.h"
#include "ui/OrvaneLookAndFeel.h"

#include <cmath>

namespace
{
const juce::Colour kBackground { 0xff0e0e0e }; // also the text on filled parts
const juce::Colour kAccent = juce::Colour (0xffe8d4a8).interpolatedWith (juce::Colour (0xffdddddd), 0.35f);
const juce::Colour kCyan { 0xff3aaebf };
// Bytes out of 255: a disabled button is drawn at about 28 % opacity, a live outline at about 85
// %.
constexpr juce::uint8 kDisabledAlpha = 0x47, kOutlineAlpha = 0xd9;
constexpr float kChipFont = 9.0f, kTextFont = 10.0f;
constexpr float kPreviewMinSeconds = 0.15f, kPreviewMaxSeconds = 2.5f, kPressBlinkSeconds = 0.07f;

// Both tables are indexed by kind, so their order must stay the same. A seventh kind would also
// need the limit in clampedKind() and the chip loop in layout() raised.
const char* const kKindNames[] = { "KICK", "SNARE", "CLAP", "CLOSED HH", "OPEN HH", "FM" };
const char* const kKindWords[] = { "kick drum", "snare", "clap", "closed hi-hat", "open hi-hat", "FM sound" };

// Keeps a kind outside the tables from reading past them: 7 gives the last name, -1 the first.
int clampedKind (int kind) { return juce::jlimit (0, 5, kind); }

// Measures the laid-out glyphs, trailing spaces included. Button widths and paint()'s one-line
// test both rest on this, so the height passed must be the one the text is drawn with.
float textWidth (float height, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (OrvaneLookAndFeel::rubikFont (height), text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

// The typed parameter picks the byte overload of withAlpha, where 0x99 means 153 of 255. The float
// overload expects 0 to 1.
juce::Colour withAlphaByte (juce::Colour c, juce::uint8 alpha) { return c.withAlpha (alpha); }
} // namespace

// Without keyboard focus keyPressed() would not get Return and Escape.
SynthPage::SynthPage() { setWantsKeyboardFocus (true); }

// Stopped first, so that no tick reaches a page that is being taken apart.
SynthPage::~SynthPage() { stopTimer(); }

juce::String SynthPage::kindName (int k) { return kKindNames[clampedKind (k)]; }
juce::String SynthPage::kindWord (int k) { return kKindWords[clampedKind (k)]; }

// Rebuilt on each call from the label widths, so nothing needs refreshing when kindsShown changes.
// The chips and the two button rows lie at separate heights and never overlap.
std::vector<SynthPage::Part> SynthPage::layout() const
{
    std::vector<Part> parts;
    if (kindsShown)
    {
        float x = 10.0f;
        for (int n = 0; n < 6; ++n)
        {
            const auto label = kindName (n);
            // Rounded up so the next chip starts on a whole pixel: text 20.3 wide gives a chip of
            // 31, and the next one begins at 10 + 31 + 3 = 44.
            const float w = std::ceil (textWidth (kChipFont, label)) + 10.0f;
            parts.push_back ({ "kind" + juce::String (n), { x, 7.0f, w, 9.0f }, label });
            x += w + 3.0f;
        }
    }

    // Lays buttons from left to right, each as wide as its text plus 14. gaps holds the space
    // after each button in turn. The last button has no entry, and the end test keeps the iterator
    // from running past the list.
    auto row = [&parts] (float y, std::initializer_list<std::pair<const char*, juce::String>> buttons,
                         std::initializer_list<float> gaps)
    {
        float x = 8.0f;
        auto gap = gaps.begin();
        for (const auto& [id, label] : buttons)
        {
            const float w = std::ceil (textWidth (kTextFont, label)) + 14.0f;
            parts.push_back ({ id, { x, y, w, 15.0f }, label });
            x += w + (gap != gaps.end() ? *gap++ : 0.0f);
        }
    };
    // The PREVIEW label must begin with exactly the triangle and space that paintButton() looks
    // for, or it would be drawn as plain text.
    row (38.0f,
         { { "new", "MAKE NEW" },
           { "vary", "TWEAK" },
           { "preview", juce::String::fromUTF8 ("\xe2\x96\xb6 PREVIEW SOUND") } },
         { 6.0f, 14.0f });
    row (81.0f, { { "save", "SAVE" }, { "use", "USE" }, { "cancel", "CANCEL" } }, { 6.0f, 6.0f });
    return parts;
}

// Gives the id of the part under the point, or an empty string between parts, which matches no
// branch in mouseDown().
juce::String SynthPage::partAt (juce::Point<float> p) const
{
    for (const auto& part : layout())
        if (part.area.contains (p)) // left and top inside, right and bottom outside
            return part.id;
    return {};
}

void SynthPage::mouseMove (const juce::MouseEvent& e) { hoverTracker.pointerAt (e.position); }

void SynthPage::mouseExit (const juce::MouseEvent&) { hoverTracker.pointerLeft(); }

// Acts on the press, not the release. Each callback is tested first because calling an empty
// std::function throws.
void SynthPage::mouseDown (const juce::MouseEvent& e)
{
    const auto id = partAt (e.position);
    if (id == "cancel")
    {
        if (onCancel)
            onCancel();
    }
    else if (id == "new")
    {
        // Needs no sound, since this is how the first one is made. The argument tells a fresh
        // sound (false) from a variation of the current one (true).
        if (! busy && onMake)
            onMake (false);
    }
    else if (id == "vary")
    {
        if (hasSound() && ! busy && onMake)
            onMake (true);
    }
    else if (id == "preview")
    {
        // Only a sound is needed here: busy does not block listening to the current one.
        if (! hasSound())
            return;
        // The light follows the sound's length within limits: a 0.05 s sound lights for 0.15 s, a
        // 4 s one for 2.5 s.
        pulse = juce::jlimit (kPreviewMinSeconds, kPreviewMaxSeconds, soundSeconds);
        flash = kPressBlinkSeconds;
        startTimer (kTickMs);
        repaint();
        if (onPreview)
            onPreview();
    }
    else if (id == "save")
    {
        // Once saved is set, further presses do nothing until it is cleared.
        if (hasSound() && ! saved && ! busy && onSave)
            onSave();
    }
    else if (id == "use")
    {
        if (hasSound() && ! busy && onUse)
            onUse();
    }
    else if (id.startsWith ("kind"))
    {
        // The digit after "kind" is the index: "kind3" gives 3. It is stored before the callback,
        // so the listener already finds the new kind on the page.
        kind = id.substring (4).getIntValue();
        repaint();
        if (onKindChanged)
            onKindChanged (kind);
    }
}

// Return does what USE does and Escape what CANCEL does, under the same conditions as the buttons.
// Returning false passes the key on to the parent, as happens to Return while USE is disabled and
// to either key with a modifier held.
bool SynthPage::keyPressed (const juce::KeyPress& key)
{
    const bool plain = ! key.getModifiers().isAnyModifierKeyDown();
    if (plain && key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (! hasSound() || busy)
            return false;
        if (onUse)
            onUse();
        return true;
    }
    if (plain && key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (onCancel)
            onCancel();
        return true;
    }
    return false;
}

void SynthPage::timerCallback()
{
    // A fixed step per tick, not measured time, so late ticks stretch the light. The 0.07 s blink
    // is 4.2 steps long and ends on the fifth tick.
    constexpr float kTick = 1.0f / 60.0f;
    pulse = std::max (0.0f, pulse - kTick);
    flash = std::max (0.0f, flash - kTick);
    if (pulse <= 0.0f && flash <= 0.0f)
        stopTimer();
    // Also runs on the tick that stops the timer, or the button would stay lit.
    repaint();
}

// The order of the tests is the priority: a running synthesis hides the sound's name, and saved
// counts only when there is a sound.
juce::String SynthPage::statusText() const
{
    if (busy)
        return juce::String::fromUTF8 ("Synthesizing\xe2\x80\xa6");
    if (! hasSound())
        return "Press MAKE NEW.";
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    if (saved)
    {
        // A chip press changes kind but not savedFolder, so a folder set at the save keeps being
        // named afterwards.
        const auto folder = savedFolder.isNotEmpty() ? savedFolder : juce::String (drum::kindName (clampedKind (kind)));
        return soundName.toUpperCase() + dot +
               juce::String::fromUTF8 ("SAVED to Library \xe2\x80\xba Synthesized \xe2\x80\xba ") + folder;
    }
    return soundName.toUpperCase() + dot + "NOT SAVED: stored in this project only";
}

void SynthPage::paintButton (juce::Graphics& g, const Part& part, juce::Colour colour, bool disabled, bool filledAtRest,
                             bool hovered) const
{
    g.setFont (OrvaneLookAndFeel::rubikFont (kTextFont));
    // Hovering inverts the resting look: a filled button turns to an outline, an outlined one
    // fills. A disabled button stays an outline whatever the pointer does.
    const bool filled = ! disabled && (filledAtRest != hovered);
    if (filled)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (part.area, 2.0f);
        // Either branch leaves its text colour set in g, and the label and triangle below are
        // drawn with it.
        g.setColour (kBackground);
    }
    else
    {
        const auto c = withAlphaByte (colour, disabled ? kDisabledAlpha : kOutlineAlpha);
        const auto r = part.area;
        g.setColour (c);
        // A one-pixel line is centred on its path, so half a pixel of inset keeps it crisp and
        // inside the area: a button from 8 to 72 gets a path from 8.5 to 71.5.
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (0.0f, r.getWidth() - 1.0f),
                                std::max (0.0f, r.getHeight() - 1.0f), 2.0f, 1.0f);
    }
    // The play triangle is drawn, not typed: the page's font has no glyph for it.
    const auto play = juce::String::fromUTF8 ("\xe2\x96\xb6 ");
    if (! part.label.startsWith (play))
    {
        g.drawText (part.label, part.area, juce::Justification::centred, false);
        return;
    }
    // length() counts characters, not UTF-8 bytes, so this drops two: the triangle and the space.
    const auto words = part.label.substring (play.length());
    constexpr float kTriangle = 5.0f, kGap = 4.0f;
    const float wordsWidth = textWidth (kTextFont, words);
    // Centres triangle, gap and words as one group: words 80 wide make 89 in all, so with the
    // centre at 200 the triangle starts at 155.5 and the words at 164.5.
    const float left = part.area.getCentreX() - (kTriangle + kGap + wordsWidth) / 2.0f;
    const float cy = part.area.getCentreY();
    juce::Path triangle;
    triangle.addTriangle (left, cy - 3.0f, left, cy + 3.0f, left + kTriangle, cy);
    g.fillPath (triangle);
    // The two spare pixels keep the last letter from being cut off if the measured width falls
    // slightly short.
    g.drawText (
        words,
        juce::Rectangle<float> (left + kTriangle + kGap, part.area.getY(), wordsWidth + 2.0f, part.area.getHeight()),
        juce::Justification::centredLeft, false);
}

void SynthPage::paint (juce::Graphics& g)
{
    if (track < 0)
        return;
    const float w = (float) getWidth(), h = (float) getHeight();

    // Flush with the left edge and inset by 3 on the other sides. Only the top right corner is
    // rounded.
    juce::Path back;
    back.startNewSubPath (0.0f, 3.0f);
    back.lineTo (w - 8.5f, 3.0f);
    back.quadraticTo (w - 3.0f, 3.0f, w - 3.0f, 8.5f);
    back.lineTo (w - 3.0f, h - 3.0f);
    back.lineTo (0.0f, h - 3.0f);
    back.closeSubPath();
    g.setColour (kBackground);
    g.fillPath (back);

    const auto title = juce::String::fromUTF8 ("SYNTHESIZE \xc2\xb7 ") + kindName (kind);
    const auto help = "MAKE NEW synthesizes a new " + kindWord (kind) + ". TWEAK varies the current one.";
    // Title and help share a line only without chips and with 16 pixels between them: 330 for the
    // help and 130 for the title need w of at least 502. Otherwise the help drops to y 20, below
    // the chips, which end at 16.
    const bool oneLine = ! kindsShown &&
                         w - 26.0f >= textWidth (kTextFont, help) + textWidth (kTextFont, title) + 16.0f;
    const float titleY = oneLine ? 14.0f : 5.0f, helpY = oneLine ? 14.0f : 20.0f;
    g.setFont (OrvaneLookAndFeel::rubikFont (kTextFont));
    g.setColour (kAccent);
    g.drawText (title, juce::Rectangle<float> (8.0f, titleY, std::max (0.0f, w - 26.0f), 13.0f),
                juce::Justification::centredRight, false);
    g.setColour (withAlphaByte (kAccent, 0x99));
    g.drawText (help, juce::Rectangle<float> (10.0f, helpY, w - 20.0f, 13.0f), juce::Justification::centredLeft, false);

    const auto parts = layout();
    g.setFont (OrvaneLookAndFeel::rubikFont (kChipFont));
    for (const auto& part : parts)
    {
        if (! part.id.startsWith ("kind"))
            continue;
        const bool current = part.id.substring (4).getIntValue() == kind;
        // The current chip is solid with dark text. A hovered one gets only a faint fill, so its
        // text keeps the accent colour.
        if (current || part.id == hover)
        {
            g.setColour (kAccent.withAlpha (current ? 1.0f : 0.2f));
            g.fillRoundedRectangle (part.area, 2.0f);
        }
        g.setColour (current ? kBackground : kAccent);
        g.drawText (part.label, part.area, juce::Justification::centred, false);
    }

    const bool sound = hasSound();
    // Draws the named parts with their colour, disabled state and resting look. The disabled tests
    // only dim a button; mouseDown() is what refuses the press, so the two must agree.
    auto drawRow = [&] (std::initializer_list<const char*> ids)
    {
        for (const auto& part : parts)
            for (const auto* id : ids)
                if (part.id == id)
                {
                    const bool hovered = part.id == hover;
                    if (part.id == "new")
                        paintButton (g, part, kAccent, busy, true, hovered);
                    else if (part.id == "vary")
                        paintButton (g, part, kAccent, ! sound || busy, false, hovered);
                    else if (part.id == "preview")
                    {
                        // A press blinks the outline, then the button stays lit for about the sound's length.
                        const bool lit = flash > 0.0f ? false : (hovered || pulse > 0.0f);
                        // lit stands in for hovered, so true fills the button. Both counters fall
                        // together, so a 0.25 s sound shows about 0.07 s of outline and then about
                        // 0.18 s of fill.
                        paintButton (g, part, kCyan, ! sound, false, lit);
                    }
                    else if (part.id == "save")
                        paintButton (g, part, juce::Colour (OrvaneLookAndFeel::Palette::amber),
                                     ! sound || saved || busy, true, hovered);
                    else if (part.id == "use")
                        paintButton (g, part, kCyan, ! sound || busy, true, hovered);
                    else if (part.id == "cancel")
                        paintButton (g, part, juce::Colour (OrvaneLookAndFeel::Palette::red), false, true, hovered);
                }
    };
    drawRow ({ "new", "vary", "preview" });

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (8.0f, 60.0f, w - 20.0f, 14.0f, 2.0f);
    // The dot is dim when there is no sound or one is being made, otherwise cyan for saved and
    // amber for unsaved. At 64.5 and 5 high it is centred in the strip, which runs from 60 to 74.
    g.setColour (! sound || busy ? withAlphaByte (kAccent, 0x2e)
                                 : (saved ? kCyan : juce::Colour (OrvaneLookAndFeel::Palette::amber)));
    g.fillEllipse (14.0f, 64.5f, 5.0f, 5.0f);
    g.setFont (OrvaneLookAndFeel::rubikFont (kTextFont));
    g.setColour (withAlphaByte (kAccent, 0x99));
    g.drawText (statusText(), juce::Rectangle<float> (24.0f, 60.0f, std::max (0.0f, w - 40.0f), 14.0f),
                juce::Justification::centredLeft, false);

    drawRow ({ "save", "use", "cancel" });
}
