/*
 * Drives the header, the about screen and the badge directly, without an editor around them. Mouse
 * tests pass made-up events to a component and record its callbacks in a list or a counter, so
 * that order and number can be compared. Paint tests render into an image, write a snapshot and
 * probe single pixels or sums of brightness. The badge's mask steps, tint and blur, are tested on
 * small patterns in a 512 by 512 mask.
 */
#include <gtest/gtest.h>

#include "support/Mouse.h"
#include "ui/AboutScreen.h"
#include "ui/BrandBadge.h"
#include "ui/OrvaneHeader.h"
#include "ui/OrvaneLookAndFeel.h"

using kelvotest::click;
using kelvotest::mouseAt;

TEST (OrvaneHeader, AReleaseOnTheTitleOpensTheAboutScreenElsewhereItClicksAway)
{
    OrvaneHeader header;
    header.setBounds (0, 0, 600, 32);
    juce::StringArray heard;
    header.onTitleClick = [&] { heard.add ("title"); };
    header.onClickAway = [&] { heard.add ("away"); };
    // The title reaches from x 12 to 112, both ends included; one pixel further on either side is
    // a click away.
    for (float x : { 12.0f, 112.0f, 11.0f, 113.0f })
        click (header, { x, 30.0f });
    EXPECT_EQ (heard, juce::StringArray ({ "title", "title", "away", "away" }));

    // Only the release counts: a press dragged onto the title opens the screen.
    header.mouseDown (mouseAt (header, { 300.0f, 10.0f }));
    header.mouseUp (mouseAt (header, { 50.0f, 10.0f }, {}, true, { 300.0f, 10.0f }));
    EXPECT_EQ (heard.strings.getLast(), "title");

    // Without a title callback a release on the title does nothing, not a click away.
    header.onTitleClick = nullptr;
    click (header, { 50.0f, 10.0f });
    // Four clicks and one drag make five entries. The press at x 300 added none, and neither did
    // the last click.
    EXPECT_EQ (heard.size(), 5);
}

TEST (AboutScreen, TheCardAndItsPartsSitWhereTheWindowPutsThem)
{
    OrvaneLookAndFeel::createSharedTypefaces();
    AboutScreen screen;
    screen.setSize (600, 520);
    // The card is centred: (600 - 300) / 2 = 150 and (520 - 208) / 2 = 156. The close box keeps 4
    // pixels from its top and right edges, as 422 + 24 + 4 = 450.
    EXPECT_EQ (screen.card(), juce::Rectangle<int> (150, 156, 300, 208));
    EXPECT_EQ (screen.closeBox(), juce::Rectangle<int> (422, 160, 24, 24));
    const auto link = screen.linkBox();
    EXPECT_FLOAT_EQ (link.getY(), 272.0f);
    EXPECT_FLOAT_EQ (link.getHeight(), 26.0f);
    EXPECT_FLOAT_EQ (link.getCentreX(), 300.0f);

    juce::Image image (juce::Image::ARGB, 600, 520, true);
    {
        // The Graphics leaves its scope before the pixels are read, so the drawing is finished by
        // then.
        juce::Graphics g (image);
        // Grey has a brightness of about 0.5, so a value below 0.3 at the window's corner shows
        // that the screen darkened it.
        g.fillAll (juce::Colours::grey);
        screen.paintEntireComponent (g, false);
    }
    kelvotest::writeSnapshot (image, "about-screen.png");
    EXPECT_EQ (image.getPixelAt (300, 200).getARGB(), 0xff151515u) << "the card";
    EXPECT_GT (image.getPixelAt (434, 172).getBrightness(), 0.5f) << "the middle of the cross";
    EXPECT_LT (image.getPixelAt (20, 20).getBrightness(), 0.3f) << "the window dimmed";
}

TEST (AboutScreen, TheLinkOpensThePageAndKeepsTheScreenTheCrossAndTheDimmedAreaClose)
{
    OrvaneLookAndFeel::createSharedTypefaces();
    AboutScreen screen;
    screen.setSize (600, 520);
    juce::StringArray heard;
    screen.onClose = [&] { heard.add ("close"); };
    // Replaces the opening of a browser, so the test only notes the address.
    screen.launchUrl = [&] (const juce::URL& url) { heard.add (url.toString (false)); };

    const auto link = screen.linkBox().getCentre();
    screen.mouseMove (mouseAt (screen, link, {}));
    EXPECT_TRUE (screen.linkHover);
    click (screen, link);
    // The link ends at y 272 + 26 = 298, so y 300 lies just below it and still on the card:
    // neither a link nor a close is heard.
    click (screen, { 200.0f, 300.0f }); // on the card, away from the cross
    EXPECT_EQ (heard, juce::StringArray ({ AboutScreen::kLinkAddress }));
    click (screen, { 430.0f, 170.0f }); // the cross
    click (screen, { 20.0f, 20.0f });   // the dimmed area
    // The card's right edge, 150 + 300 = 450, is the first x that no longer belongs to it.
    click (screen, { 450.0f, 300.0f }); // just right of the card
    EXPECT_EQ (heard, juce::StringArray ({ AboutScreen::kLinkAddress, "close", "close", "close" }));

    screen.mouseExit (mouseAt (screen, { 599.0f, 519.0f }, {}));
    EXPECT_FALSE (screen.linkHover);
}

TEST (BrandBadge, OnlyTheDiamondTakesTheMouseAndADragIsNoClick)
{
    BrandBadge badge;
    badge.setSize (76, 76);
    // With the centre at (38, 38), the horizontal and vertical distances of the four points add up
    // to 66, 38, 37 and 64. Sums up to 38 lie in the diamond, whose corners touch the edges of the
    // square.
    EXPECT_FALSE (badge.hitTest (5, 5));
    EXPECT_TRUE (badge.hitTest (38, 0));
    EXPECT_TRUE (badge.hitTest (75, 38));
    EXPECT_FALSE (badge.hitTest (70, 70));

    int clicks = 0;
    badge.onClick = [&] { ++clicks; };
    click (badge, { 38.0f, 38.0f });
    // Press and release both lie on the diamond, so it is the 20 pixels between them that keep
    // this from counting as a click.
    badge.mouseDown (mouseAt (badge, { 30.0f, 38.0f }));
    badge.mouseUp (mouseAt (badge, { 50.0f, 38.0f }, {}, true, { 30.0f, 38.0f }));
    EXPECT_EQ (clicks, 1);
}

TEST (BrandBadge, TintKeepsTheMasksAlphaInTheColour)
{
    std::vector<float> mask ((size_t) (512 * 512), 0.0f);
    mask[0] = 1.0f;
    mask[1] = 0.5f;
    const auto image = BrandBadge::tint (mask, juce::Colour (0x80ff0000));
    EXPECT_EQ (image.getWidth(), 512);
    // The mask scales the colour's own alpha: 0x80 is 128, so 1.0 gives 128, 0.5 gives 64 and 0
    // gives 0.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 128);
    EXPECT_EQ (image.getPixelAt (1, 0).getAlpha(), 64);
    EXPECT_NEAR (image.getPixelAt (0, 0).getRed(), 255, 2) << "stored premultiplied";
    EXPECT_EQ (image.getPixelAt (2, 0).getAlpha(), 0);
}

TEST (BrandBadge, TheBlurSpreadsAPointEvenlyAndKeepsItsSum)
{
    std::vector<float> mask ((size_t) (512 * 512), 0.0f);
    // The mask is stored row by row, so this is row 256, column 256: the middle, far from the
    // edges, where the spread has room on all sides.
    mask[(size_t) (256 * 512 + 256)] = 1.0f;
    BrandBadge::blur (mask);
    double sum = 0.0;
    for (float v : mask)
        sum += v;
    EXPECT_NEAR (sum, 1.0, 1e-4);
    // Ten pixels left and right must match, and below, ten pixels up and ten left, so the blur is
    // the same along both axes.
    EXPECT_NEAR (mask[(size_t) (256 * 512 + 246)], mask[(size_t) (256 * 512 + 266)], 1e-9);
    EXPECT_NEAR (mask[(size_t) (246 * 512 + 256)], mask[(size_t) (256 * 512 + 246)], 1e-9);
    EXPECT_GT (mask[(size_t) (256 * 512 + 256)], mask[(size_t) (256 * 512 + 300)]);
}

TEST (BrandBadge, TheBadgeIsEmbossedAndItsEmblemGlowsOnlyWhenLit)
{
    BrandBadge badge;
    badge.prepareImages();
    ASSERT_EQ (badge.layers.size(), 6u);
    const float offsets[] = { 0.7f, -0.5f, 0.0f, 0.8f, -0.5f, 0.0f };
    // Compared by index, so the order of the layers is fixed along with their offsets.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ (badge.layers[i].second, offsets[i]) << i;
    badge.setSize (76, 76);
    const auto render = [&badge] (double glow)
    {
        // The glow reaches the badge as a component property. Each render sets it anew, so the
        // order of the renders does not matter.
        badge.getProperties().set ("glow", glow);
        juce::Image image (juce::Image::ARGB, 152, 152, true);
        juce::Graphics g (image);
        // Drawn at twice the size: 76 points fill 152 pixels, and pixel (4, 4) further down is
        // point (2, 2) of the badge.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        badge.paintEntireComponent (g, false);
        return image;
    };
    const auto dark = render (0.0), faint = render (0.002), lit = render (1.0);
    kelvotest::writeSnapshot (dark, "badge.png");
    kelvotest::writeSnapshot (lit, "badge-glowing.png");
    float darkSum = 0.0f, litSum = 0.0f;
    bool same = true;
    for (int y = 0; y < 152; ++y)
        for (int x = 0; x < 152; ++x)
        {
            darkSum += dark.getPixelAt (x, y).getBrightness();
            litSum += lit.getPixelAt (x, y).getBrightness();
            same = same && dark.getPixelAt (x, y) == faint.getPixelAt (x, y);
        }
    EXPECT_TRUE (same) << "at 0.002 only the layers draw";
    EXPECT_GT (litSum, darkSum * 1.1f);
    EXPECT_EQ (dark.getPixelAt (4, 4).getAlpha(), 0) << "the corner lies outside the diamond";
}
