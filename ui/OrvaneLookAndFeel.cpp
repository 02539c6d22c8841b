/*
 * Builds the fonts the interface measures and draws with from five static typefaces.
 * createSharedTypefaces must run before they are wanted and releaseSharedTypefaces drops them;
 * neither counts its callers, so one release clears them for every user. Without them the font
 * functions fall back to fonts looked up by name, and measured widths may differ. fitText and
 * tipSize both rest on textWidth, so layout follows whichever font is in force.
 */
#include "ui/OrvaneLookAndFeel.h"
#include "BinaryData.h"

// The look and feel's core: its colour table, the shared typefaces and the text measures.

juce::Typeface::Ptr OrvaneLookAndFeel::s_rubik;
juce::Typeface::Ptr OrvaneLookAndFeel::s_rubikItalic;
juce::Typeface::Ptr OrvaneLookAndFeel::s_rubikBold;
juce::Typeface::Ptr OrvaneLookAndFeel::s_titleFont;
juce::Typeface::Ptr OrvaneLookAndFeel::s_geist;

namespace
{
// U+2026, the one-character ellipsis of a cut text.
const juce::String kEllipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

// The framework's colours the editor's controls read, in the order they are set.
struct ColourEntry
{
    int id;
    juce::uint32 argb;
};
// Values are ARGB with alpha in the top byte: 0x0effffff is white at 14 of 255, and 0x00000000
// leaves labels without a background.
const ColourEntry kColourTable[] = {
    { juce::Slider::backgroundColourId, 0xff222222 },
    { juce::Slider::trackColourId, OrvaneLookAndFeel::Palette::teal },
    { juce::Slider::thumbColourId, OrvaneLookAndFeel::Palette::teal },
    { juce::Label::textColourId, OrvaneLookAndFeel::Palette::text },
    { juce::Label::backgroundColourId, 0x00000000 },
    { juce::TextButton::buttonColourId, 0xff222222 },
    { juce::TextButton::buttonOnColourId, 0x1f3aaebf },
    { juce::TextButton::textColourOffId, 0x66a0a0a0 },
    { juce::TextButton::textColourOnId, OrvaneLookAndFeel::Palette::teal },
    { juce::PopupMenu::backgroundColourId, OrvaneLookAndFeel::Palette::card },
    { juce::PopupMenu::textColourId, OrvaneLookAndFeel::Palette::text },
    { juce::PopupMenu::highlightedBackgroundColourId, 0x0effffff },
    { juce::PopupMenu::highlightedTextColourId, OrvaneLookAndFeel::Palette::textBright },
};

// A tip card's text, its padding round the widest line and its line pitch.
constexpr float kTipFontHeight = 11.0f;
// The total for an axis, not for one side: tipSize adds it once to the width and once to the
// height.
constexpr float kTipPadding = 18.0f;
constexpr float kTipLinePitch = 14.0f;

juce::Typeface::Ptr typefaceFrom (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

OrvaneLookAndFeel::OrvaneLookAndFeel()
{
    for (const auto& entry : kColourTable)
        setColour (entry.id, juce::Colour (entry.argb));
}

//==============================================================================
void OrvaneLookAndFeel::createSharedTypefaces()
{
    s_rubik = typefaceFrom (BinaryData::RubikRegular_ttf, BinaryData::RubikRegular_ttfSize);
    s_rubikItalic = typefaceFrom (BinaryData::RubikItalic_ttf, BinaryData::RubikItalic_ttfSize);
    s_rubikBold = typefaceFrom (BinaryData::RubikBold_ttf, BinaryData::RubikBold_ttfSize);
    s_titleFont = typefaceFrom (BinaryData::IBMPlexSansBold_ttf, BinaryData::IBMPlexSansBold_ttfSize);
    s_geist = typefaceFrom (BinaryData::GeistBlack_ttf, BinaryData::GeistBlack_ttfSize);
}

void OrvaneLookAndFeel::releaseSharedTypefaces()
{
    // Clears just these references. A juce::Font still alive holds its own, so its typeface lasts
    // until that font is gone.
    s_rubik = nullptr;
    s_rubikItalic = nullptr;
    s_rubikBold = nullptr;
    s_titleFont = nullptr;
    s_geist = nullptr;
}

juce::Font OrvaneLookAndFeel::rubikFont (float height)
{
    if (s_rubik != nullptr)
        return juce::Font (s_rubik).withHeight (height);
    return juce::Font ("Rubik", height, juce::Font::plain);
}

juce::Font OrvaneLookAndFeel::rubikBoldFont (float height)
{
    if (s_rubikBold != nullptr)
        return juce::Font (s_rubikBold).withHeight (height);
    // Without the bold face, the regular font is used with the bold flag added to its style.
    const auto font = rubikFont (height);
    return font.withStyle (font.getStyleFlags() | juce::Font::bold);
}

juce::Font OrvaneLookAndFeel::geistFont (float height)
{
    // Geist Black is set a touch looser than its own spacing.
    constexpr float kGeistKerning = 0.02f;
    // The kerning is a fraction of the font height, so at 17 px each character gains 0.34 px.
    if (s_geist != nullptr)
        return juce::Font (s_geist).withHeight (height).withExtraKerningFactor (kGeistKerning);
    return juce::Font ("Arial", height, juce::Font::bold);
}

//==============================================================================
float OrvaneLookAndFeel::textWidth (const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0.0f;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // -1 takes in all the glyphs and true counts white space, so trailing spaces add to the width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

// Removes one character at a time until the rest and the ellipsis fit. It stops at a single
// character, so in a very narrow space the result can still be wider than maxWidth.
juce::String OrvaneLookAndFeel::fitText (const juce::Font& font, const juce::String& text, float maxWidth)
{
    if (textWidth (font, text) <= maxWidth)
        return text;
    auto s = text;
    while (s.length() >= 2 && textWidth (font, s + kEllipsis) > maxWidth)
        s = s.dropLastCharacters (1);
    return s + kEllipsis;
}

juce::Rectangle<int> OrvaneLookAndFeel::tipSize (const juce::StringArray& lines)
{
    if (lines.isEmpty())
        return { 0, 0, (int) kTipPadding, (int) kTipPadding };
    const auto font = rubikFont (kTipFontHeight);
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = juce::jmax (widest, textWidth (font, line));
    // The width is rounded up so the widest line is not cut: 100.4 gives 119. Three lines give a
    // height of 3 * 14 + 18 = 60.
    return { 0, 0, (int) std::ceil (widest + kTipPadding),
             juce::roundToInt (kTipLinePitch * (float) lines.size() + kTipPadding) };
}

juce::Colour OrvaneLookAndFeel::laneColour (int lane)
{
    switch (lane)
    {
        case 0:
            return juce::Colour (Palette::cream);
        case 1:
            return juce::Colour (Palette::amber);
        // Lane 2 and any number outside the range land here, so no lane is left without a colour.
        default:
            return juce::Colour (Palette::teal);
    }
}

// Replaces the colour's alpha rather than scaling it. The clamp matters because withAlpha expects
// 0..1, while callers pass computed sums and products.
juce::Colour OrvaneLookAndFeel::withAlphaAmount (juce::Colour colour, float amount)
{
    return colour.withAlpha (juce::jlimit (0.0f, 1.0f, amount));
}
