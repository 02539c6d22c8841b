/*
 * Checks OrvaneLookAndFeel, the box number formatting and the embedded resources by calling them
 * directly or by painting into off-screen images and reading the pixels back. The component tests
 * send a control through paintOf, and the helper tests give drawnBy a callback that draws straight
 * into a Graphics. Both produce an image that samePixels, countNear or litPixels turns into
 * something to assert on. The typefaces sit in static slots shared by the whole process, so a test
 * that depends on the real fonts holds a WithTypefaces for its duration, and the fallback test
 * empties the slots first.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BinaryData.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/panels/BoxGraphics.h"

namespace
{
using LF = OrvaneLookAndFeel;
// A single character rather than three dots, so dropLastCharacters (1) strips the whole mark from
// a shortened text.
const juce::String kEllipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

// The embedded typefaces for the length of a test, released again after it.
struct WithTypefaces
{
    // The slots are static, so a test must declare this before it asks for its first font; a font
    // fetched earlier would be the named fallback.
    WithTypefaces() { LF::createSharedTypefaces(); }
    ~WithTypefaces() { LF::releaseSharedTypefaces(); }
};

// One component painted by a look and feel into an image of its size.
juce::Image paintOf (juce::Component& c, LF& lookAndFeel)
{
    // The look and feel is set on the component itself, so the global default plays no part in the
    // result. The component needs its size before the call, since the image takes its width and
    // height from it.
    c.setLookAndFeel (&lookAndFeel);
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    {
        // The context has a block of its own so that it is gone, and its drawing finished, before
        // the image is handed back.
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
    }
    // Detaches the look and feel again, so the component holds no pointer to it after the call and
    // neither depends on which of them is destroyed first.
    c.setLookAndFeel (nullptr);
    return image;
}

juce::Image drawnBy (int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    // Cleared to transparent, so any pixel with alpha above zero afterwards was put there by the
    // callback.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes count as different, which also keeps the loops below inside both
    // images.
    if (a.getBounds() != b.getBounds())
        return false;
    // The comparison is exact, with no tolerance. That suits two paintings made by the same code
    // in one run, where a difference of a single step means another input had an effect.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Pixels whose colour lies near the given one (alpha ignored; premultiplied pixels are brought back first).
int countNear (const juce::Image& image, juce::Colour colour, int tolerance = 40)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Faint edge pixels are left out: at low alpha, eight-bit rounding leaves too little
            // of the colour to compare.
            if (p.getAlpha() < 40)
                continue;
            // Each channel must be near on its own, and the limit is exclusive: with a tolerance
            // of 40 a difference of 39 counts and 40 does not. The channels widen to int before
            // the subtraction, so a negative difference is handled properly.
            if (std::abs (p.getRed() - colour.getRed()) < tolerance &&
                std::abs (p.getGreen() - colour.getGreen()) < tolerance &&
                std::abs (p.getBlue() - colour.getBlue()) < tolerance)
                ++n;
        }
    return n;
}

int litPixels (const juce::Image& image)
{
    // Counts any coverage at all, so an antialiased edge pixel weighs as much as a solid one. The
    // thresholds in the tests are therefore loose bounds and not exact areas.
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}
} // namespace

//==============================================================================
TEST (LookAndFeelCore, SetsTheColourTableOfTheControls)
{
    LF lookAndFeel;
    // The values are 0xAARRGGBB. The alpha byte matters here: 0x1f3aaebf is the teal of the slider
    // track at about 12 percent, and the label background is fully transparent.
    const std::pair<int, juce::uint32> expected[] = {
        { juce::Slider::backgroundColourId, 0xff222222 },
        { juce::Slider::trackColourId, 0xff3aaebf },
        { juce::Slider::thumbColourId, 0xff3aaebf },
        { juce::Label::textColourId, 0xffdddddd },
        { juce::Label::backgroundColourId, 0x00000000 },
        { juce::TextButton::buttonColourId, 0xff222222 },
        { juce::TextButton::buttonOnColourId, 0x1f3aaebf },
        { juce::TextButton::textColourOffId, 0x66a0a0a0 },
        { juce::TextButton::textColourOnId, 0xff3aaebf },
        { juce::PopupMenu::backgroundColourId, 0xff151515 },
        { juce::PopupMenu::textColourId, 0xffdddddd },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x0effffff },
        { juce::PopupMenu::highlightedTextColourId, 0xffececec },
    };
    for (const auto& [id, argb] : expected)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << "colour id " << std::hex << id;
}

TEST (LookAndFeelCore, FontsFallBackToNamedFontsWithoutTypefaces)
{
    // Empties the slots explicitly, so the result does not depend on which tests ran before this
    // one.
    LF::releaseSharedTypefaces();
    EXPECT_EQ (LF::rubikFont (12.0f).getTypefaceName(), "Rubik");
    EXPECT_FALSE (LF::rubikFont (12.0f).isBold());
    EXPECT_TRUE (LF::rubikBoldFont (12.0f).isBold());
    EXPECT_EQ (LF::geistFont (17.0f).getTypefaceName(), "Arial");
    EXPECT_TRUE (LF::geistFont (17.0f).isBold());
    // The extra kerning belongs to the embedded typeface alone: 0 here in the fallback, 0.02 once
    // the slots are filled.
    EXPECT_FLOAT_EQ (LF::geistFont (17.0f).getExtraKerningFactor(), 0.0f);
}

TEST (LookAndFeelCore, FontsUseTheEmbeddedTypefaces)
{
    const WithTypefaces typefaces;
    // Compares typeface pointers, not names, so a system font that happens to be called Rubik
    // would not pass.
    EXPECT_EQ (LF::rubikFont (12.0f).getTypefacePtr(), LF::s_rubik);
    EXPECT_FLOAT_EQ (LF::rubikFont (12.0f).getHeight(), 12.0f);
    EXPECT_EQ (LF::rubikBoldFont (10.0f).getTypefacePtr(), LF::s_rubikBold);
    EXPECT_EQ (LF::geistFont (17.0f).getTypefacePtr(), LF::s_geist);
    EXPECT_FLOAT_EQ (LF::geistFont (17.0f).getExtraKerningFactor(), 0.02f);
    EXPECT_TRUE (LF::s_rubik->getName().containsIgnoreCase ("Rubik"));
    EXPECT_TRUE (LF::s_geist->getName().containsIgnoreCase ("Geist"));
    EXPECT_TRUE (LF::s_titleFont->getName().containsIgnoreCase ("Plex"));
}

TEST (LookAndFeelCore, AFontKeepsItsTypefaceWhenTheSlotsAreReplaced)
{
    const WithTypefaces typefaces;
    // The font holds its own counted reference to the typeface. Releasing the slots therefore
    // drops only the slots' reference, and text already laid out with this font keeps its metrics.
    const auto held = LF::rubikFont (12.0f);
    const float before = LF::textWidth (held, "KELVO");
    LF::releaseSharedTypefaces();
    LF::createSharedTypefaces();
    // Because the held font keeps the old typeface alive, the new one cannot reuse its address,
    // which makes the pointer comparison reliable.
    EXPECT_NE (held.getTypefacePtr(), LF::s_rubik);
    EXPECT_FLOAT_EQ (LF::textWidth (held, "KELVO"), before);
}

//==============================================================================
TEST (TextMeasures, FitTextCutsToTheLongestPrefixThatFitsWithTheEllipsis)
{
    const WithTypefaces typefaces;
    const auto font = LF::rubikFont (12.0f);
    const juce::String word ("SNARECLP");
    // The limit is measured on the text and ellipsis together, since the ellipsis has to fit
    // inside the width too.
    const float threeWithEllipsis = LF::textWidth (font, "SNA" + kEllipsis);

    EXPECT_EQ (LF::fitText (font, word, LF::textWidth (font, word)), word) << "an exact fit stays whole";
    EXPECT_EQ (LF::fitText (font, word, 1000.0f), word);
    EXPECT_EQ (LF::fitText (font, word, threeWithEllipsis), "SNA" + kEllipsis);
    // A hundredth of a unit less than three letters need is enough to lose the third, so the limit
    // is a strict one and is not rounded.
    EXPECT_EQ (LF::fitText (font, word, threeWithEllipsis - 0.01f), "SN" + kEllipsis);
    EXPECT_EQ (LF::fitText (font, word, 0.0f), "S" + kEllipsis) << "one character stays even when none fits";
    EXPECT_EQ (LF::fitText (font, "W", 1.0f), "W" + kEllipsis);
    // An empty text is zero wide, so it fits a width of 0 and comes back unchanged, but not a
    // width of -1. The cut then has no first character to keep and leaves the ellipsis alone.
    EXPECT_EQ (LF::fitText (font, "", -1.0f), kEllipsis);
    EXPECT_EQ (LF::fitText (font, "", 0.0f), "");
}

TEST (TextMeasures, FitTextCutsBetweenCharactersNotBytes)
{
    const WithTypefaces typefaces;
    const auto font = LF::rubikFont (12.0f);
    const auto word = juce::String::fromUTF8 ("\xc3\x89T\xc3\x89 \xc3\x80 \xc3\x89T\xc3\x89"); // ÉTÉ À ÉTÉ
    // One unit less than the full width forces a cut. The accented letters take two bytes each in
    // UTF-8, so a cut counted in bytes could split one of them and the remainder would no longer
    // be a prefix of the word.
    const auto cut = LF::fitText (font, word, LF::textWidth (font, word) - 1.0f);
    ASSERT_TRUE (cut.endsWith (kEllipsis));
    const auto kept = cut.dropLastCharacters (1);
    EXPECT_TRUE (word.startsWith (kept));
    EXPECT_TRUE (kept.toUTF8().sizeInBytes() > 0 && juce::CharPointer_UTF8::isValidString (kept.toRawUTF8(), 1000));
}

TEST (TextMeasures, TipSizeFitsTheWidestLineAndFourteenUnitsPerLine)
{
    const WithTypefaces typefaces;
    // With no lines only the padding of 18 is left in both directions. Two lines give 2 * 14 + 18
    // = 46 in height.
    EXPECT_EQ (LF::tipSize ({}), juce::Rectangle<int> (0, 0, 18, 18));
    const juce::StringArray lines { "Undo (Cmd+Z)", "a much longer second line of text" };
    const auto size = LF::tipSize (lines);
    EXPECT_EQ (size.getHeight(), 46);
    // The padding is added before rounding up, so the widest line is never short of a fraction of
    // a unit.
    EXPECT_EQ (size.getWidth(), (int) std::ceil (LF::textWidth (LF::rubikFont (11.0f), lines[1]) + 18.0f));
}

TEST (TextMeasures, WidthGrowsWithTheTextAndIsZeroForNone)
{
    const WithTypefaces typefaces;
    const auto font = LF::rubikFont (10.0f);
    EXPECT_FLOAT_EQ (LF::textWidth (font, ""), 0.0f);
    EXPECT_GT (LF::textWidth (font, "STRETCH"), LF::textWidth (font, "DECAY"));
    EXPECT_GT (LF::textWidth (font, "A B"), LF::textWidth (font, "AB")) << "spaces count";
}

TEST (TextMeasures, LaneColoursAreCreamAmberAndTeal)
{
    // Only lanes 0 and 1 have colours apart from teal. Any other index tested, negative or too
    // large, gets the teal of lane 2 instead of failing.
    const std::pair<int, juce::uint32> lanes[] = {
        { 0, 0xffe8d4a8 }, { 1, 0xffffa000 }, { 2, 0xff3aaebf }, { -1, 0xff3aaebf }, { 7, 0xff3aaebf }
    };
    for (const auto& [lane, argb] : lanes)
        EXPECT_EQ (LF::laneColour (lane).getARGB(), argb) << "lane " << lane;
}

TEST (TextMeasures, FrequenciesReadAsThePanelsPrintThem)
{
    // The pairs sit on both sides of each change of format. 999.6 rounds to 1000 and so reads
    // "1k"; 2000 drops its zero decimal; 9949 is still "9.9k", while 9950 would round to 10.0 and
    // is printed without a decimal.
    const std::pair<float, const char*> cases[] = { { 850.0f, "850" },   { 999.4f, "999" },   { 999.6f, "1k" },
                                                    { 1000.0f, "1k" },   { 1234.0f, "1.2k" }, { 2000.0f, "2k" },
                                                    { 9940.0f, "9.9k" }, { 9949.0f, "9.9k" }, { 9950.0f, "10k" },
                                                    { 12000.0f, "12k" } };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ (boxgfx::hzText (hz), text) << hz << " Hz";
}

//==============================================================================
TEST (EmbeddedResources, ListsTheSevenResourcesInOrderWithTheirLookups)
{
    const char* const names[] = { "RubikRegular_ttf", "RubikItalic_ttf", "RubikBold_ttf",      "IBMPlexSansBold_ttf",
                                  "GeistBlack_ttf",   "large_metal_jpg", "orvanebadge2048_png" };
    const char* const files[] = { "Rubik-Regular.ttf",    "Rubik-Italic.ttf", "Rubik-Bold.ttf",
                                  "IBMPlexSans-Bold.ttf", "Geist-Black.ttf",  "large_metal.jpg",
                                  "orvane-badge-2048.png" };
    // Exact byte counts for the five fonts, which come first in the list. Swapping a font file for
    // another build of it changes its count and has to be matched here; the two pictures are
    // checked by their decoded size instead.
    const int fontSizes[] = { 207628, 206340, 208316, 218212, 90780 };
    for (int i = 0; i < 7; ++i)
    {
        // The list and the file names are parallel arrays, so the same index must give a matching
        // pair in both, and the lookup by name must agree with them.
        EXPECT_STREQ (BinaryData::namedResourceList[i], names[i]);
        EXPECT_STREQ (BinaryData::originalFilenames[i], files[i]);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (names[i]), files[i]);
        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (names[i], size), nullptr);
        if (i < 5)
            EXPECT_EQ (size, fontSizes[i]) << names[i];
    }
    // Lookups want the full identifier: a null pointer, an empty name, a name without its suffix
    // and the original file name all miss.
    for (const char* unknown : { (const char*) nullptr, "", "RubikRegular", "Rubik-Regular.ttf" })
    {
        // Starts at 99 so that the zero expected below can only come from the call, which must
        // write the size even when it finds nothing.
        int size = 99;
        EXPECT_EQ (BinaryData::getNamedResource (unknown, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, PicturesDecodeAtTheirSizes)
{
    const auto metal = juce::ImageCache::getFromMemory (BinaryData::large_metal_jpg, BinaryData::large_metal_jpgSize);
    EXPECT_EQ (metal.getBounds(), juce::Rectangle<int> (0, 0, 1920, 1280));
    const auto badge = juce::ImageCache::getFromMemory (BinaryData::orvanebadge2048_png,
                                                        BinaryData::orvanebadge2048_pngSize);
    EXPECT_EQ (badge.getBounds(), juce::Rectangle<int> (0, 0, 2048, 2048));
    EXPECT_TRUE (badge.hasAlphaChannel());
    // A JPEG marks a progressive frame with SOF2 (0xFF 0xC2).
    const auto* bytes = reinterpret_cast<const unsigned char*> (BinaryData::large_metal_jpg);
    bool progressive = false;
    // The bound i + 1 keeps the second byte inside the data. Inside the compressed scan a JPEG
    // follows each 0xFF data byte with a zero, so the pair cannot turn up there by chance.
    for (int i = 0; i + 1 < BinaryData::large_metal_jpgSize && ! progressive; ++i)
        progressive = bytes[i] == 0xff && bytes[i + 1] == 0xc2;
    EXPECT_TRUE (progressive);
}

// The badge's masks as the editor's badge preparation reads them: alpha the shape, red the light.
TEST (EmbeddedResources, BadgeMeetsTheMaskRules)
{
    const auto badge = juce::ImageCache::getFromMemory (BinaryData::orvanebadge2048_png,
                                                        BinaryData::orvanebadge2048_pngSize);
    // Points are given on a square of 170 units and scaled to the 2048 pixels of the picture,
    // about 12 pixels a unit. The middle, 85, lands on pixel 1024.
    const auto at = [&badge] (float u, float v)
    { return badge.getPixelAt ((int) (u * 2048.0f / 170.0f), (int) (v * 2048.0f / 170.0f)); };
    const auto light = [&] (float u, float v)
    {
        const auto p = at (u, v);
        const float alpha = p.getAlpha() / 255.0f;
        const float red = alpha > 0.0f ? p.getRed() / 255.0f / alpha : 0.0f; // unpremultiplied
        // Stretches red so that 0.043 becomes 0 and 0.902 (0.043 + 0.859) becomes 1, clamps it,
        // and weights it by alpha so that transparent pixels give no light.
        return alpha * juce::jlimit (0.0f, 1.0f, (red - 0.043f) / 0.859f);
    };

    EXPECT_EQ (at (5.0f, 5.0f).getAlpha(), 0) << "the corners lie outside the diamond";
    EXPECT_EQ (at (165.0f, 165.0f).getAlpha(), 0);
    EXPECT_EQ (at (85.0f, 20.0f).getAlpha(), 255) << "inside the diamond";
    EXPECT_EQ (at (20.0f, 85.0f).getAlpha(), 255);
    EXPECT_FLOAT_EQ (light (85.0f, 20.0f), 0.0f) << "the body is dark";

    // The emblem is lit inside the central diamond, and cut along the two rows.
    int litInside = 0;
    // One sample per unit, so the count approximates the lit area in square units. The condition
    // is the diamond |u - 85| + |v - 85| <= 60, of which the loops visit the part within 45 units
    // across and 55 down.
    for (float v = 30.0f; v <= 140.0f; v += 1.0f)
        for (float u = 40.0f; u <= 130.0f; u += 1.0f)
            if (std::abs (u - 85.0f) + std::abs (v - 85.0f) <= 60.0f && light (u, v) > 0.9f)
                ++litInside;
    EXPECT_GT (litInside, 1000);
    // Steps of half a unit look at roughly every sixth pixel along each cut, so a bridge of lit
    // pixels wider than that would be caught. The two rows land on pixel rows 928 and 1133.
    for (const float row : { 77.11f, 94.085f })
        for (float u = 40.0f; u <= 130.0f; u += 0.5f)
            EXPECT_LT (light (u, row), 0.05f) << "u " << u << " on the cut at v " << row;
}

//==============================================================================
TEST (ComponentStyles, ArrowsPointByTheirText)
{
    LF lookAndFeel;
    juce::TextButton left ("<"), right (">");
    for (auto* b : { &left, &right })
    {
        b->setComponentID ("arrow");
        b->setSize (18, 22);
    }
    const auto l = paintOf (left, lookAndFeel), r = paintOf (right, lookAndFeel);
    // Guards the mirror test below, which two blank images would pass.
    EXPECT_GT (litPixels (l), 20);
    // Mirror images: the left arrow's pixel at x is the right arrow's at width - 1 - x.
    int mismatched = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 18; ++x)
            mismatched += std::abs (l.getPixelAt (x, y).getAlpha() - r.getPixelAt (17 - x, y).getAlpha()) > 40 ? 1 : 0;
    // Antialiasing may differ slightly between the two directions, hence the alpha margin of 40
    // and up to three stray pixels.
    EXPECT_LT (mismatched, 4);
    // A shape that is its own mirror image would pass the count above, so the two must also differ
    // when compared directly.
    EXPECT_FALSE (samePixels (l, r));
}

TEST (ComponentStyles, ButtonsWithoutAnIdGetTheRoundedOutline)
{
    LF lookAndFeel;
    juce::TextButton button ("GO");
    button.setSize (40, 20);
    // The narrow tolerance of 12 keeps the darker button fill, 0xff222222, from being counted as
    // outline.
    EXPECT_GT (countNear (paintOf (button, lookAndFeel), juce::Colour (0xff4a4d60), 12), 40);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (countNear (paintOf (button, lookAndFeel), juce::Colour (0xff3aaebf), 30), 40) << "teal when on";
}

TEST (ComponentStyles, RecordAlwaysReadsRecordAndTurnsAmberWhenOn)
{
    const WithTypefaces typefaces;
    LF lookAndFeel;
    juce::TextButton record ("RECORD"), other ("SOMETHING ELSE");
    for (auto* b : { &record, &other })
    {
        b->setComponentID ("recText");
        b->setSize (76, 16);
    }
    // Two different texts give identical pixels, which shows that the "recText" style draws a
    // fixed word and ignores the button's own text.
    EXPECT_TRUE (samePixels (paintOf (record, lookAndFeel), paintOf (other, lookAndFeel)));
    EXPECT_EQ (countNear (paintOf (record, lookAndFeel), juce::Colour (0xffffa000), 30), 0);
    record.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (countNear (paintOf (record, lookAndFeel), juce::Colour (0xffffa000), 30), 20);
}

TEST (ComponentStyles, HoverPropertyOverridesThePointer)
{
    LF lookAndFeel;
    juce::TextButton button ("GO");
    button.setSize (40, 20);
    // No pointer is over the button here, so this image is the state with hover at zero, and
    // setting the property to 0.0 must reproduce it.
    const auto rest = paintOf (button, lookAndFeel);
    button.getProperties().set ("hover", 0.0);
    EXPECT_TRUE (samePixels (rest, paintOf (button, lookAndFeel)));
    // The halfway value must differ from both ends: the property is a continuous amount of
    // highlight, not a switch.
    button.getProperties().set ("hover", 0.5);
    const auto half = paintOf (button, lookAndFeel);
    button.getProperties().set ("hover", 1.0);
    const auto full = paintOf (button, lookAndFeel);
    EXPECT_FALSE (samePixels (rest, half));
    EXPECT_FALSE (samePixels (half, full));
}

TEST (ComponentStyles, RoundSwitchDrawsNoRingOrGlyph)
{
    LF lookAndFeel;
    juce::TextButton plain, ringed, toggle;
    for (auto* b : { &plain, &ringed })
        b->setComponentID ("roundSwitch");
    toggle.setComponentID ("roundToggle");
    // The switch and the toggle get the same lock range, so the component ID alone decides whether
    // it shows. The plain switch has no range and serves as the reference.
    for (auto* b : { &ringed, &toggle })
    {
        b->getProperties().set ("lockLo", 0.2);
        b->getProperties().set ("lockHi", 0.8);
    }
    for (auto* b : { &plain, &ringed, &toggle })
        b->setSize (34, 34);
    EXPECT_TRUE (samePixels (paintOf (plain, lookAndFeel), paintOf (ringed, lookAndFeel)));
    EXPECT_GT (countNear (paintOf (toggle, lookAndFeel), juce::Colour (0xffffa000), 60), 5)
        << "a toggle shows its ring";
}

TEST (ComponentStyles, TapeGlyphDiffersFromTheReverseGlyph)
{
    LF lookAndFeel;
    juce::TextButton rev, tape;
    for (auto* b : { &rev, &tape })
    {
        b->setComponentID ("roundToggle");
        b->setSize (34, 34);
    }
    // The other toggle has no "glyph" property and so shows what is drawn by default.
    tape.getProperties().set ("glyph", "tape");
    EXPECT_FALSE (samePixels (paintOf (rev, lookAndFeel), paintOf (tape, lookAndFeel)));
}

TEST (ComponentStyles, WordSlidersDrawTheirWordAndReadoutOnlyWhileHovered)
{
    const WithTypefaces typefaces;
    LF lookAndFeel;
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox),
        word (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setSize (86, 14);
    word.setSize (86, 14);
    // The property turns an ordinary slider into a word; the other slider, equal in size, stays a
    // knob for comparison.
    word.getProperties().set ("word", "ATTACK");
    word.setValue (5.0);
    const auto rest = paintOf (word, lookAndFeel);
    EXPECT_FALSE (samePixels (rest, paintOf (knob, lookAndFeel)));
    // Nothing right of the readout column while at rest; the readout appears there at hover 1.
    const int column = (int) std::ceil (LF::textWidth (LF::rubikFont (10.0f), "STRETCH")) + 6;
    const auto rightOf = [column] (const juce::Image& image) {
        return litPixels (image.getClippedImage ({ column, 0, image.getWidth() - column, image.getHeight() }));
    };
    EXPECT_EQ (rightOf (rest), 0);
    word.getProperties().set ("hover", 1.0);
    EXPECT_GT (rightOf (paintOf (word, lookAndFeel)), 5);
}

TEST (ComponentStyles, DisabledLabelsDrawAtHalfAlpha)
{
    LF lookAndFeel;
    juce::Label label ({}, "LEVEL");
    label.setSize (60, 14);
    // The strongest pixel stands for the opacity of the text, since edge pixels vary with
    // antialiasing.
    const auto maxAlpha = [] (const juce::Image& image)
    {
        int m = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                m = std::max (m, (int) image.getPixelAt (x, y).getAlpha());
        return m;
    };
    const int enabled = maxAlpha (paintOf (label, lookAndFeel));
    label.setEnabled (false);
    const int disabled = maxAlpha (paintOf (label, lookAndFeel));
    // The margin of 2 covers integer rounding: a peak of 255 halves to 127, and 125 to 129 are
    // accepted.
    EXPECT_NEAR (disabled, enabled / 2, 2);
}

TEST (ComponentStyles, CornerResizerIsSixDots)
{
    LF lookAndFeel;
    const auto image = drawnBy (18, 18,
                                [&] (juce::Graphics& g) { lookAndFeel.drawCornerResizer (g, 18, 18, false, false); });
    // Dots whose boxes start at (w - 14, h - 6), (w - 10, h - 10), (w - 10, h - 6), (w - 6, h - 14), ...
    for (const auto& [x, y] : { std::pair { 4, 12 }, { 8, 8 }, { 8, 12 }, { 12, 4 }, { 12, 8 }, { 12, 12 } })
        EXPECT_GT (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
    // The first three lie on the same grid of 4 units but above the diagonal: lit dots have x + y
    // of at least 16, as in (4, 12), while these reach 12 at most.
    for (const auto& [x, y] : { std::pair { 4, 4 }, { 4, 8 }, { 8, 4 }, { 1, 1 } })
        EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y << " lies off the triangle";
}

//==============================================================================
TEST (DrawingHelpers, KnobShowsItsArcOnlyForARange)
{
    const auto knob = [] (float proportion, float origin, float lockLit)
    {
        return drawnBy (40, 40,
                        [=] (juce::Graphics& g)
                        {
                            const float pi = juce::MathConstants<float>::pi;
                            // The sweep runs from 1.2 pi to 2.8 pi, so proportion 0.5 points at 2
                            // pi, straight up. The coloured arc lies between the origin and the
                            // proportion: from 0.5 to 0.8 it covers 0.3 * 1.6 pi, and when both
                            // are equal it has no length.
                            LF::drawKnob (g, 0.0f, 0.0f, 40.0f, 40.0f, proportion, 1.2f * pi, 2.8f * pi, origin, 0.0f,
                                          juce::Colour (LF::Palette::cream), false, lockLit, false, 1.0f);
                        });
    };
    const auto cream = juce::Colour (LF::Palette::cream);
    EXPECT_EQ (countNear (knob (0.0f, -1.0f, 0.0f), cream, 25), 0) << "no arc at the start of the sweep";
    EXPECT_EQ (countNear (knob (0.5f, 0.5f, 0.0f), cream, 25), 0) << "no arc at the origin";
    EXPECT_GT (countNear (knob (0.8f, 0.5f, 0.0f), cream, 25), 10);
    EXPECT_EQ (countNear (knob (0.0f, -1.0f, 0.0f), juce::Colour (LF::Palette::amber), 60), 0);
    // The glow follows its own argument, so it shows even where the arc is empty.
    EXPECT_GT (countNear (knob (0.0f, -1.0f, 1.0f), juce::Colour (LF::Palette::amber), 60), 10) << "lock glow";
}

TEST (DrawingHelpers, LockRingWithoutRangeDrawsOnlyTheDot)
{
    const auto ring = [] (float lo, float hi)
    { return drawnBy (40, 40, [=] (juce::Graphics& g) { LF::drawLockRing (g, 20.0f, 20.0f, 19.0f, lo, hi, 0.5f); }); };
    // Equal ends leave no ring to stroke, but the position dot is still drawn, so the count is
    // small and not zero.
    EXPECT_LT (litPixels (ring (0.3f, 0.3f)), 25);
    EXPECT_GT (litPixels (ring (0.0f, 1.0f)), 60);
}

TEST (DrawingHelpers, WordReadoutDrawsNothingAtAlmostNoAlpha)
{
    const WithTypefaces typefaces;
    EXPECT_EQ (
        litPixels (drawnBy (140, 14, [] (juce::Graphics& g) { LF::drawWordReadout (g, 14.0f, "120%", 0.001f); })), 0);
    EXPECT_GT (litPixels (drawnBy (140, 14, [] (juce::Graphics& g) { LF::drawWordReadout (g, 14.0f, "120%", 1.0f); })),
               10);
}

TEST (DrawingHelpers, DisabledCardRowsTakeNoHover)
{
    const WithTypefaces typefaces;
    const auto row = [] (float hover, bool enabled)
    {
        return drawnBy (200, 24,
                        [=] (juce::Graphics& g) {
                            LF::drawCardRow (g, { 0.0f, 0.0f, 200.0f, 24.0f }, "KICK", hover, false, enabled, 0.0f);
                        });
    };
    EXPECT_TRUE (samePixels (row (0.0f, false), row (1.0f, false)));
    // The enabled pair shows that hover does change a row, without which the equality above would
    // prove nothing.
    EXPECT_FALSE (samePixels (row (0.0f, true), row (1.0f, true)));
}

TEST (DrawingHelpers, InsetShapeHasWideBottomCorners)
{
    // Both cases agree with a corner height of half the shape's height, at most 22, and a corner
    // length 1.6 times that: 30 gives 15 and 24, while 100 gives 22 and 35.2.
    const std::tuple<float, float, float> cases[] = { { 30.0f, 15.0f, 24.0f }, { 100.0f, 22.0f, 35.2f } };
    for (const auto& [height, cornerHeight, cornerLength] : cases)
    {
        juce::Path p;
        LF::insetShape (p, { 10.0f, 10.0f, 200.0f, height });
        EXPECT_EQ (p.getBounds(), juce::Rectangle<float> (10.0f, 10.0f, 200.0f, height));
        // The bottom edge starts cornerLength in from the side; just above the bottom, the corner's curve is off.
        EXPECT_TRUE (p.contains (10.0f + cornerLength + 1.0f, 10.0f + height - 0.5f));
        // Half a unit in from the side, the same x is outside near the bottom but inside one unit
        // above the start of the corner, so the curve is confined to the corner height.
        EXPECT_FALSE (p.contains (10.5f, 10.0f + height - 0.5f));
        EXPECT_TRUE (p.contains (10.5f, 10.0f + height - cornerHeight - 1.0f));
    }
    juce::Path two;
    LF::insetShape (two, { 0.0f, 0.0f, 50.0f, 30.0f });
    // The path is not cleared by the second call: the bounds run from 0 to 150, across the gap
    // between both shapes.
    LF::insetShape (two, { 100.0f, 0.0f, 50.0f, 30.0f });
    EXPECT_EQ (two.getBounds().getWidth(), 150.0f) << "each call appends one outline";
}

TEST (DrawingHelpers, ModeShapeIsThePickerClosedAndReachesTheSplitOpen)
{
    const juce::Rectangle<float> picker (508.0f, 72.0f, 82.0f, 96.0f);
    // Closed, the left edge lies 5 units outside the picker, at 503, and the right edge stays at
    // 508 + 82 = 590.
    EXPECT_EQ (LF::modeShapePath (508.0f, picker, 168.0f, 244.0f, 0.0f).getBounds(),
               juce::Rectangle<float> (503.0f, 72.0f, 87.0f, 96.0f))
        << "closed: a plain rounded rectangle";
    const auto open = LF::modeShapePath (308.0f, picker, 168.0f, 244.0f, 0.0f);
    // Open, the shape runs from 308 to the picker's right edge at 590, and from 72 down to 244:
    // 282 by 172.
    EXPECT_EQ (open.getBounds(), juce::Rectangle<float> (308.0f, 72.0f, 282.0f, 172.0f));
    EXPECT_TRUE (open.contains (400.0f, 240.0f)) << "down to the drawer's bottom on the drawer side";
    EXPECT_FALSE (open.contains (560.0f, 200.0f)) << "the picker side stops at its own bottom";
    // The last argument moves every side inwards by 2.5, so the width and height each shrink by 5.
    EXPECT_EQ (LF::modeShapePath (308.0f, picker, 168.0f, 244.0f, 2.5f).getBounds(),
               juce::Rectangle<float> (310.5f, 74.5f, 277.0f, 167.0f));
}
