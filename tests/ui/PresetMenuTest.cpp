/*
 * Drives a PresetMenu without a window: each test opens it with a list of presets and a list of
 * actions, then sends it mouse, wheel or key events directly and checks its geometry, scroll
 * position and visibility. Chosen ids arrive through onPick and are collected by the fixture. The
 * bounds are fixed at 600 by 520, and the coordinates in the tests follow from them, from rows 24
 * units high and from separators of 11.
 */
#include <gtest/gtest.h>

#include "support/Mouse.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/PresetMenu.h"

using kelvotest::mouseAt;
using Item = PresetMenu::Item;

namespace
{
// Ids count from 1 while rows count from 0, so a picked id is the row index plus one. The default
// of -1 matches no row and leaves all of them unticked.
std::vector<Item> presetRows (int count, int ticked = -1)
{
    std::vector<Item> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back ({ "PRESET " + juce::String (i + 1), i + 1, i == ticked, true });
    return rows;
}

std::vector<Item> actionRows()
{
    return { { "SAVE AS NEW", PresetMenu::kSaveAsNew, false, true },
             { {}, 0, false, true },
             { "INIT (RESET TO DEFAULT)", PresetMenu::kInit, false, true },
             { "OPEN PRESETS FOLDER", PresetMenu::kOpenFolder, false, true } };
}

class PresetPopup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OrvaneLookAndFeel::createSharedTypefaces();
        menu.setBounds (0, 0, 600, 520);
        menu.onPick = [this] (int id) { picked.push_back (id); };
    }
    void wheel (float deltaY, juce::Point<float> at = { 300.0f, 70.0f })
    {
        // The braces zero the remaining fields, so only the vertical movement can have an effect.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        menu.mouseWheelMove (mouseAt (menu, at, {}), details);
    }
    PresetMenu menu;
    std::vector<int> picked;
};
} // namespace

TEST_F (PresetPopup, TheCardFitsSevenRowsAndTheActions)
{
    menu.open (presetRows (3), actionRows());
    // The card is 240 wide and centred: (600 - 240) / 2 = 180. Its height is 36 for heading and
    // margins, three rows of 24, a gap of 11, then the actions with their separator.
    EXPECT_EQ (menu.box, juce::Rectangle<float> (180, 30, 240, 36 + 72 + 11 + 24 + 11 + 24 + 24));
    EXPECT_EQ (menu.listArea, juce::Rectangle<float> (184, 58, 232, 72));
    EXPECT_TRUE (menu.isVisible());
    menu.open (presetRows (20), actionRows());
    // Twenty rows are cut to seven: 7 * 24 = 168.
    EXPECT_FLOAT_EQ (menu.listArea.getHeight(), 168.0f);
}

TEST_F (PresetPopup, TheTickedRowOpensFourthInView)
{
    // The scroll is the ticked row minus 3, held between 0 and the row count minus 7: 14 gives 11,
    // 19 would give 16 but stops at 13, and 2 would give -1 but stops at 0.
    const std::pair<int, int> cases[] = { { 14, 11 }, { 19, 13 }, { 2, 0 }, { -1, 0 } };
    for (const auto& [ticked, scroll] : cases)
    {
        menu.open (presetRows (20, ticked), actionRows());
        EXPECT_EQ (menu.scroll, scroll) << "ticked " << ticked;
    }
}

TEST_F (PresetPopup, RowsAreHitInTheListAndAmongTheActionsButNotOnSeparatorsOrDisabledRows)
{
    menu.open (presetRows (20), actionRows());
    menu.scroll = 5;
    // The first number tells the list (0) from the actions (1); the second is the row, with the
    // scroll added in the list. At y 82 that is (82 - 58) / 24 + 5 = 6.
    EXPECT_EQ (menu.hitAt ({ 200.0f, 58.0f }), std::make_pair (0, 5));
    EXPECT_EQ (menu.hitAt ({ 200.0f, 82.0f }), std::make_pair (0, 6));
    EXPECT_EQ (menu.hitAt ({ 183.0f, 60.0f }), std::make_pair (-1, -1));
    const float actionsTop = 58.0f + 168.0f + 11.0f;
    EXPECT_EQ (menu.hitAt ({ 200.0f, actionsTop + 1.0f }), std::make_pair (1, 0));
    EXPECT_EQ (menu.hitAt ({ 200.0f, actionsTop + 24.0f + 5.0f }), std::make_pair (-1, -1)) << "the separator";
    EXPECT_EQ (menu.hitAt ({ 200.0f, actionsTop + 35.0f + 1.0f }), std::make_pair (1, 2));

    menu.open ({ { "(no presets saved)", -1, false, false } }, actionRows());
    EXPECT_EQ (menu.hitAt ({ 200.0f, 60.0f }), std::make_pair (-1, -1));
    // A press on a disabled row or on the heading is inside the card, so it neither picks nor
    // closes.
    menu.mouseDown (mouseAt (menu, { 200.0f, 60.0f }));
    menu.mouseDown (mouseAt (menu, { 200.0f, 40.0f })); // the heading
    EXPECT_TRUE (menu.isVisible());
    EXPECT_TRUE (picked.empty());
}

TEST_F (PresetPopup, APressPicksARowAndClosesAPressOutsideOnlyCloses)
{
    menu.open (presetRows (3), actionRows());
    menu.mouseMove (mouseAt (menu, { 200.0f, 90.0f }, {}));
    EXPECT_EQ (menu.hoverKind, 0);
    EXPECT_EQ (menu.hoverIndex, 1);
    menu.mouseDown (mouseAt (menu, { 200.0f, 90.0f }));
    EXPECT_FALSE (menu.isVisible());
    // The press at y 90 lands on row 1, since (90 - 58) / 24 is 1.33, and that row carries id 2.
    EXPECT_EQ (picked, std::vector<int> ({ 2 }));

    menu.open (presetRows (3), actionRows());
    menu.mouseDown (mouseAt (menu, { 50.0f, 50.0f }));
    EXPECT_FALSE (menu.isVisible());
    EXPECT_EQ (picked.size(), 1u);
}

TEST_F (PresetPopup, TheWheelScrollsLongListsBySixRowsAUnitKeepingWhatIsLeft)
{
    menu.open (presetRows (7), actionRows());
    wheel (-1.0f);
    EXPECT_EQ (menu.scroll, 0) << "seven rows do not scroll";

    menu.open (presetRows (8), actionRows());
    // Each call adds 0.1 * 6 = 0.6 rows. The first leaves the list where it was; the second
    // reaches 1.2, which scrolls one row and keeps 0.2 for the next event.
    wheel (-0.1f);
    EXPECT_EQ (menu.scroll, 0);
    wheel (-0.1f);
    EXPECT_EQ (menu.scroll, 1);
    EXPECT_NEAR (menu.wheelAccum, 0.2f, 1e-5f);
    wheel (-5.0f);
    EXPECT_EQ (menu.scroll, 1) << "eight rows scroll by one at most";
    wheel (-1.0f, { 50.0f, 70.0f });
    EXPECT_EQ (menu.scroll, 1) << "outside the list the wheel does nothing";
}

TEST_F (PresetPopup, EscapeClosesButNotWithCommand)
{
    menu.open (presetRows (3), actionRows());
    // Returning false leaves the key unconsumed, so others can still handle it.
    EXPECT_FALSE (menu.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (menu.isVisible());
    EXPECT_TRUE (menu.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (menu.isVisible());
}

TEST_F (PresetPopup, TheCardDrawsHeadingRowsScrollbarAndDivider)
{
    auto rows = presetRows (12, 9);
    menu.open (rows, actionRows());
    menu.mouseMove (mouseAt (menu, { 200.0f, 90.0f }, {}));
    juce::Image image (juce::Image::ARGB, 1200, 1040, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff0b0b0d));
        // The image is twice the menu's size, so pixel positions below are menu coordinates times
        // two.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        menu.paintEntireComponent (g, false);
    }
    kelvotest::writeSnapshot (image, "preset-menu.png");
    EXPECT_EQ (image.getPixelAt (2 * 190, 2 * 40).getARGB(), 0xff151515u) << "the card";
    EXPECT_EQ (image.getPixelAt (2 * 100, 2 * 100).getARGB(), 0xff0b0b0du) << "nothing outside the card";
    // Scrolled to the end of twelve rows: the thumb fills the lower part of the track.
    EXPECT_EQ (menu.scroll, 5);
    EXPECT_GT (image.getPixelAt (825, 360).getBrightness(), image.getPixelAt (825, 200).getBrightness() + 0.1f);
}
