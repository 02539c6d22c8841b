/*
 * Presses and hovers the three mode squares of one track and checks the track's parameters, the
 * labels and the callbacks, then does the same for the rows of a mode picker. The squares own
 * little state: the processor holds gate and slice mode, while the chromatic and blocked flags are
 * asked for through callbacks that the fixture answers. A press therefore either writes a
 * parameter or asks its owner, and the squares read the outcome back. Two tests render the squares
 * to an image and read single pixels.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/Mouse.h"
#include "support/MouseGestures.h"
#include "support/ProcessorFixture.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/sample/ModePicker.h"
#include "ui/sample/ModeSquares.h"

namespace
{
using kelvotest::MouseGestures;

// The squares alone on a fresh processor with track 2 selected; the callbacks are recorded.
class ModeSquaresTest : public kelvotest::ProcessorTest
{
protected:
    // A track other than 0, so that a square writing to the first track's parameters would be
    // noticed. on() appends this number to the parameter name.
    static constexpr int kTrack = 2;

    void SetUp() override
    {
        ProcessorTest::SetUp();
        setParam ("instrumentType", (float) kTrack);
        squares.processor = processor.get();
        squares.setBounds (0, 0, 39, 116);
        squares.onChanged = [this] { ++changed; };
        // Plays the owner's part: the square merely asks for the switch, and the flag flipped here
        // comes back to it through isChromatic.
        squares.onToggleChromatic = [this]
        {
            ++toggles;
            chromatic = ! chromatic;
        };
        squares.isChromatic = [this] { return chromatic; };
        squares.isSliceBlocked = [this] { return blocked; };
        squares.onSliceModeRequest = [this] (bool on) { requests.push_back (on); };
    }
    void TearDown() override
    {
        squares.processor = nullptr;
        ProcessorTest::TearDown();
    }
    // The centres are at y 20, 58.5 and 97, one in each square.
    static juce::Point<float> square (int index) { return { 20.0f, 20.0f + 38.5f * (float) index }; }
    bool on (const char* name) { return paramValue (name + juce::String (kTrack)) > 0.5f; }

    ModeSquares squares;
    int changed = 0, toggles = 0;
    bool chromatic = false, blocked = false;
    std::vector<bool> requests;
};
} // namespace

TEST_F (ModeSquaresTest, SquaresAreFoundByHeightOnly)
{
    // The squares cover y 0 to 39, 39 to 77 and 77 to 116. The upper edge belongs to a square and
    // the lower one to the next, so 39.0 is already square 1 and 116.0 is none.
    const std::pair<float, int> cases[] = { { -1.0f, -1 }, { 0.0f, 0 },  { 38.9f, 0 },  { 39.0f, 1 },
                                            { 76.9f, 1 },  { 77.0f, 2 }, { 115.9f, 2 }, { 116.0f, -1 } };
    for (const auto& [y, index] : cases)
        EXPECT_EQ (ModeSquares::squareAt (y), index) << y;
}

TEST_F (ModeSquaresTest, GateFlipsInOneGestureAndTheHoveredWordPreviewsThePress)
{
    setParam ("gate2", 1.0f);
    MouseGestures mouse (squares);
    EXPECT_EQ (squares.label (0), "GATE");
    mouse.move (square (0));
    EXPECT_EQ (squares.label (0), "1-SHOT") << "the pointer previews what a press gives";

    mouse.press (square (0));
    EXPECT_FALSE (on ("gate"));
    EXPECT_EQ (changed, 1);
    // The gate is off now, so a preview would read GATE. The pressed mark holds the preview back
    // for as long as the pointer stays.
    mouse.move (square (0) + juce::Point<float> (0.0f, 5.0f));
    EXPECT_EQ (squares.label (0), "1-SHOT") << "the square just pressed shows its new state";

    // Leaving clears the pressed mark too, so coming back previews the next press again.
    squares.mouseExit (kelvotest::mouseAt (squares, { 60.0f, 10.0f }));
    EXPECT_EQ (squares.hover, -1);
    EXPECT_EQ (squares.pressed, -1);
    mouse.move (square (0));
    EXPECT_EQ (squares.label (0), "GATE");

    mouse.press (square (0));
    EXPECT_TRUE (on ("gate"));
    EXPECT_EQ (changed, 2);
}

TEST_F (ModeSquaresTest, SliceAsksThePromptAndNeverSwitchesItself)
{
    MouseGestures mouse (squares);
    mouse.press (square (1));
    // The request carries the wanted state, not the present one: true while slice mode is off,
    // false while it is on. No change is reported, because the prompt may still be refused.
    EXPECT_EQ (requests, std::vector<bool> { true });
    EXPECT_FALSE (on ("sliceMode"));
    EXPECT_EQ (changed, 0);

    setParam ("sliceMode2", 1.0f);
    mouse.press (square (1));
    EXPECT_EQ (requests, (std::vector<bool> { true, false })) << "in slice mode the square asks to leave";

    // A live FM sound: the square reads LOOP, dimmed, and a press does nothing at all.
    setParam ("sliceMode2", 0.0f);
    blocked = true;
    mouse.move (square (1) + juce::Point<float> (0.0f, 3.0f));
    EXPECT_EQ (squares.label (1), "LOOP");
    EXPECT_TRUE (squares.dimmed (1));
    mouse.press (square (1));
    EXPECT_EQ (requests.size(), 2u);
    EXPECT_EQ (changed, 0);

    // Without a prompt to ask, the square switches slice mode itself.
    blocked = false;
    // With no request callback there is nobody to ask, so the press writes the parameter and
    // reports the change at once.
    squares.onSliceModeRequest = nullptr;
    mouse.press (square (1));
    EXPECT_TRUE (on ("sliceMode"));
    EXPECT_EQ (changed, 1);
}

TEST_F (ModeSquaresTest, ChromIsDimAndInertInSliceModeButStillReportsAChange)
{
    MouseGestures mouse (squares);
    mouse.press (square (2));
    EXPECT_EQ (toggles, 1);
    EXPECT_TRUE (squares.lit (2));
    EXPECT_EQ (changed, 1);

    // The fixture's chromatic flag is still true here. Slice mode overrides it for the display and
    // blocks the toggle, without resetting it.
    setParam ("sliceMode2", 1.0f);
    EXPECT_TRUE (squares.dimmed (2));
    EXPECT_FALSE (squares.lit (2)) << "a sliced track plays no notes";
    mouse.press (square (2));
    EXPECT_EQ (toggles, 1);
    EXPECT_EQ (changed, 2) << "the editor still refreshes the slices";

    mouse.press ({ 20.0f, 120.0f });
    EXPECT_EQ (changed, 2) << "below the squares";
}

TEST_F (ModeSquaresTest, WithoutAProcessorTheSquaresAreInert)
{
    squares.processor = nullptr;
    MouseGestures (squares).press (square (0));
    EXPECT_EQ (changed, 0);
    // An untouched snapshot is transparent, so an alpha of 0 throughout means that painting drew
    // nothing.
    auto image = squares.createComponentSnapshot (squares.getLocalBounds());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (ModeSquaresTest, PaintingLightsChromAndDimsTheBlockedSquare)
{
    OrvaneLookAndFeel::createSharedTypefaces();
    chromatic = true;
    blocked = true;
    // The squares themselves end at y 116, which leaves 34 px below them for the line and the rule
    // checked at the end.
    squares.setSize (39, 150); // the expanded sample area
    // The image is four times the component's size, so positions below are written as 4 x the
    // component's coordinate.
    const auto image = squares.createComponentSnapshot (squares.getLocalBounds(), true, 4.0f);
    kelvotest::writeSnapshot (image, "mode-squares.png");
    // 35 % of the way from the first colour to the second: red goes from 232 to about 228 and blue
    // from 168 to about 187. The tolerance of 2 below takes up rounding.
    const auto accent = juce::Colour (0xffe8d4a8).interpolatedWith (juce::Colour (0xffdddddd), 0.35f);

    // The lit CHROM square is a filled accent card; its corner region stays clear.
    const auto fill = image.getPixelAt (4 * 8, 4 * 82);
    EXPECT_EQ (fill.getAlpha(), 255);
    EXPECT_NEAR (fill.getRed(), accent.getRed(), 2);
    EXPECT_NEAR (fill.getBlue(), accent.getBlue(), 2);

    // The blocked square's ink is faint grey; the free GATE square's is strong.
    const auto strongest = [&image] (int top, int bottom)
    {
        // Looks for the highest alpha in a band of rows instead of at one pixel, so the check does
        // not depend on where the letters fall. The bands and the columns 4 to 34 keep clear of
        // the squares' edges.
        int alpha = 0;
        for (int y = 4 * top; y < 4 * bottom; ++y)
            for (int x = 4 * 4; x < 4 * 34; ++x)
                alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());
        return alpha;
    };
    // 0x38 is 56 of 255, the most the dimmed ink may reach, with 2 for rounding.
    EXPECT_LE (strongest (41, 75), 0x38 + 2);
    EXPECT_GE (strongest (2, 37), 150);

    // Expanded: the closing line under the squares and the rule down the side.
    EXPECT_GT (image.getPixelAt (4 * 20, 4 * 115 + 2).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (4 * 38 + 2, 4 * 140).getAlpha(), 0);
    // Clear between the line and the rule: the extra area is not filled.
    EXPECT_EQ (image.getPixelAt (4 * 20, 4 * 140).getAlpha(), 0);
}

//==============================================================================
TEST (ModePicker, RowsPickTheirModesAndTheCurrentRowStays)
{
    ModePicker picker;
    picker.setBounds (508, 72, 82, 96);
    std::vector<int> picked;
    picker.onModeChanged = [&picked] (int m) { picked.push_back (m); };
    MouseGestures mouse (picker);

    // From top to bottom the rows hold modes 0, 2, 1 and 3, so a row's index is not its mode. Mode
    // 0 comes last, which makes the top row the current one for the clicks that follow.
    const std::pair<float, int> rows[] = { { 30.0f, 2 }, { 60.0f, 1 }, { 90.0f, 3 }, { 5.0f, 0 } };
    for (const auto& [y, mode] : rows)
    {
        mouse.move ({ 40.0f, y });
        EXPECT_EQ (picker.hover, mode);
        mouse.click ({ 40.0f, y });
        EXPECT_EQ (picker.current, mode);
    }
    EXPECT_EQ (picked, (std::vector<int> { 2, 1, 3, 0 }));

    mouse.click ({ 40.0f, 5.0f });   // the current row
    mouse.click ({ 40.0f, 100.0f }); // below the rows
    // The picker is 82 px wide and 96 px high, so x 90 and the y 100 above are both outside it.
    mouse.click ({ 90.0f, 30.0f });  // beside them
    EXPECT_EQ (picked.size(), 4u);
    mouse.move ({ 90.0f, 30.0f });
    EXPECT_EQ (picker.hover, -1);
}
