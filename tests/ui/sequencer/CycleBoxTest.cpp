/*
 * Checks the box that edits a step's cycle rule, from the packed word up to the painted squares.
 * The word keeps the playing cycles in bits 0 to 7, the cycle count from bit 8 and the automation
 * flag in bit 12. Plain tests cover decoding, encoding and wording; fixture tests set a selection
 * and focus, work the box with mouse gestures and read the words back from the processor's
 * pattern. Clear requests end in an array, so they are counted and not carried out.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/MouseGestures.h"
#include "support/ProcessorFixture.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/sequencer/CycleBox.h"

namespace
{
using kelvotest::MouseGestures;
using Rule = CycleBox::Rule;

// A cycle box on a processor's track 1 with a selection the test sets, worked with the mouse.
class CycleBoxTest : public kelvotest::ProcessorTest
{
protected:
    // The base set-up runs first because the box takes the fixture's processor pointer here. The
    // selection and focus lambdas read the fixture's fields at each call, so a test may change
    // them at any time.
    void SetUp() override
    {
        ProcessorTest::SetUp();
        OrvaneLookAndFeel::createSharedTypefaces();
        box.setBounds (0, 0, 192, 66);
        box.processor = processor.get();
        box.getTrack = [] { return kTrack; };
        box.getSelection = [this] { return selection; };
        box.getPrimaryStep = [this] { return focus; };
        box.onClearAutomation = [this] (bool all) { clears.add (all ? 1 : 0); };
    }
    // Reads through the fixture's processor, so it still works after a test has set the box's own
    // pointer to null.
    juce::uint32 word (int step) { return processor->pattern.cycleFlags[kTrack][step].load(); }
    // A point inside square k, counted from 0: square 3 gives x 70 + 45 = 115, within its span of
    // 108 to under 123.
    static juce::Point<float> square (int k) { return { 70.0f + 15.0f * (float) k, 25.0f }; }

    static constexpr int kTrack = 1;
    CycleBox box;
    unsigned selection = 0;
    int focus = -1;
    juce::Array<int> clears;
};
} // namespace

TEST (CycleRule, DecodesAndEncodesCycleWords)
{
    struct Case
    {
        juce::uint32 word;
        int cycles;
        juce::uint32 mask;
        bool automation;
    };
    const Case cases[] = {
        { 0x0000u, 1, 1u, false }, // no rule
        { 0x00ffu, 1, 1u, false }, // mask bits without a count: still no rule
        { 0x0408u, 4, 0x08u, false }, { 0x1805u, 8, 0x05u, true },
        { 0x0f03u, 8, 0x03u, false }, // counts above 8 read as 8
    };
    for (const auto& c : cases)
    {
        const auto r = Rule::decode (c.word);
        EXPECT_EQ (r.cycles, c.cycles) << std::hex << c.word;
        EXPECT_EQ (r.mask, c.mask) << std::hex << c.word;
        EXPECT_EQ (r.automation, c.automation) << std::hex << c.word;
    }
    // Uncut, bit 8 of the mask would run into the count: 0x400 | 0x108 is 0x508, which reads as
    // five cycles.
    EXPECT_EQ ((Rule { 4, 0x108u, false }).encode(), 0x408u) << "only the low 8 mask bits are stored";
    EXPECT_EQ ((Rule { 0, 1u, true }).encode(), 0x1101u) << "the count is held to 1..8";
    EXPECT_EQ ((Rule { 12, 0u, false }).encode(), 0x800u);
}

TEST_F (CycleBoxTest, PartsLieWhereTheyAreDrawn)
{
    // Parts 0 to 4 are the fixed areas, 10 + k is square k and -1 is nothing. Squares are 15 wide
    // and half open, so x 77.9 is still square 0 and x 78 is square 1; the eighth ends at 63 + 8 *
    // 15 = 183.
    const std::pair<juce::Point<float>, int> cases[] = {
        { { 95, 5 }, 0 },   { { 150, 5 }, 1 },        { { 10, 20 }, 2 },  { { 120, 55 }, 3 },     { { 170, 55 }, 4 },
        { { 63, 17 }, 10 }, { { 77.9f, 32.9f }, 10 }, { { 78, 20 }, 11 }, { { 182.9f, 20 }, 17 }, { { 183, 20 }, -1 },
        { { 62, 20 }, -1 }, { { 59, 20 }, 2 },        { { 20, 40 }, -1 }, { { 70, 33 }, -1 },
    };
    for (const auto& [at, part] : cases)
        EXPECT_EQ (box.partAt (at), part) << at.toString();
}

TEST_F (CycleBoxTest, ClickingSquareFourWithoutARuleWritesFourCyclesPlayingOnTheFourth)
{
    selection = 0x24u;
    focus = 2;
    MouseGestures m (box);
    // With no rule stored, square 3 sets the count to 4 and the mask to bit 3 alone: 0x400 | 0x08.
    // Selection 0x24 is steps 2 and 5, so step 3 stays empty.
    m.click (square (3));
    EXPECT_EQ (word (2), 0x408u);
    EXPECT_EQ (word (5), 0x408u) << "every selected step takes the rule";
    EXPECT_EQ (word (3), 0u);

    m.click (square (0));
    EXPECT_EQ (word (2), 0x409u) << "a square within the count toggles";
    m.click (square (6));
    EXPECT_EQ (word (2), 0x749u) << "beyond the count the rule extends to it, playing";
}

TEST_F (CycleBoxTest, TheFirstSquareOfAOneCycleRuleChangesNothing)
{
    selection = 1u;
    focus = 0;
    MouseGestures m (box);
    m.click (square (0));
    // Count 1 with cycle 1 playing; a toggle as in longer rules would have left 0x100.
    EXPECT_EQ (word (0), 0x101u);
}

TEST_F (CycleBoxTest, CountDragAddsACyclePerSixteenUnitsAndKeepsHiddenMaskBits)
{
    selection = 1u << 7;
    focus = 7;
    processor->pattern.cycleFlags[kTrack][7].store (0x40cu); // 4 cycles, playing on 3 and 4
    MouseGestures m (box);
    m.press ({ 20, 25 });
    // Moves are measured from the press at y 25 and the count of 4 found there, not from the
    // previous move: y 57 gives 4 - 32 / 16 = 2.
    m.drag ({ 20, 9 });
    EXPECT_EQ (Rule::decode (word (7)).cycles, 5);
    m.drag ({ 20, 57 }); // 32 units down from the press
    EXPECT_EQ (Rule::decode (word (7)).cycles, 2);
    EXPECT_EQ (word (7) & 0xffu, 0x0cu) << "cycles 3 and 4 stay stored";
    m.drag ({ 20, 200 });
    EXPECT_EQ (Rule::decode (word (7)).cycles, 1);
    m.release ({ 20, 200 });
    EXPECT_FALSE (box.countDragging);
}

TEST_F (CycleBoxTest, WheelKeepsTheCountWithinOneToEight)
{
    selection = 1u;
    focus = 0;
    MouseGestures m (box);
    // Seven notches lead from 1 to 8; the other five push against the limit.
    for (int i = 0; i < 12; ++i)
        m.wheel ({ 150, 55 }, 0.2f);
    EXPECT_EQ (Rule::decode (word (0)).cycles, 8);
    for (int i = 0; i < 12; ++i)
        m.wheel ({ 5, 5 }, -0.2f);
    EXPECT_EQ (Rule::decode (word (0)).cycles, 1);
    m.wheel ({ 5, 5 }, 0.0f);
    EXPECT_EQ (Rule::decode (word (0)).cycles, 1);
}

TEST_F (CycleBoxTest, StepAndAutomationSetTheAutomationBitAndDoubleClickResetsTheCount)
{
    selection = 1u;
    focus = 0;
    processor->pattern.cycleFlags[kTrack][0].store (0x305u);
    MouseGestures m (box);
    m.click ({ 150, 8 });
    EXPECT_EQ (word (0), 0x1305u);
    m.click ({ 100, 8 });
    EXPECT_EQ (word (0), 0x305u);
    m.doubleClick ({ 20, 25 });
    EXPECT_EQ (word (0), 0x105u);
}

TEST_F (CycleBoxTest, ClearAsksTwiceAndTheOtherWordOnlyMovesTheQuestion)
{
    selection = 1u;
    MouseGestures m (box);
    // armedClear is 0 for the first word, 1 for the second and -1 when nothing is asked. The
    // second click must hit the same word to clear.
    m.click ({ 130, 55 });
    EXPECT_EQ (box.armedClear, 0);
    m.click ({ 170, 55 });
    EXPECT_EQ (box.armedClear, 1);
    EXPECT_TRUE (clears.isEmpty());
    m.click ({ 170, 55 });
    EXPECT_EQ (box.armedClear, -1);
    ASSERT_EQ (clears.size(), 1);
    EXPECT_EQ (clears[0], 1);

    m.click ({ 130, 55 });
    m.click ({ 20, 25 }); // any other part disarms
    EXPECT_EQ (box.armedClear, -1);
    EXPECT_EQ (clears.size(), 1);
}

TEST_F (CycleBoxTest, MixedOnlyWhenTheRulesThatPlayDiffer)
{
    selection = 0x3u;
    auto& words = processor->pattern.cycleFlags[kTrack];
    words[0].store (0x203u);
    words[1].store (0x2f3u); // differs only in bits beyond its count
    EXPECT_FALSE (box.isMixed());
    words[1].store (0x1203u);
    EXPECT_TRUE (box.isMixed());
    words[0].store (0x105u); // one cycle: no rule, like an empty word
    words[1].store (0u);
    EXPECT_FALSE (box.isMixed());
}

TEST_F (CycleBoxTest, ExplanationReadsTheRuleInTheLongestWordingThatFits)
{
    struct Case
    {
        Rule rule;
        int selected;
        const char* text;
    };
    // The dash is written as UTF-8 bytes, and the literal is split after it because a hex escape
    // takes in every hex digit that follows: the 4 of "4:4" would become part of \x93.
    const Case cases[] = {
        { { 1, 1u, false }, 1, "Drag CYCLES, then select the ones that play" },
        { { 4, 0xfu, false },
          1,
          "The step will play on cycles 1\xe2\x80\x93"
          "4:4" },
        { { 4, 0xfu, false },
          3,
          "The steps will play on cycles 1\xe2\x80\x93"
          "4:4" },
        { { 3, 0x2u, false }, 1, "The step will play on cycle 2:3" },
        { { 4, 0x3u, false }, 1, "The step will play on cycles 1 and 2:4" },
        { { 3, 0x0u, false }, 1, "No selection: the step never plays" },
        { { 3, 0x0u, false }, 2, "No selection: the steps never play" },
        { { 3, 0x0u, true }, 2, "No selection: no automation" },
        { { 4, 0x10u, false }, 1, "No selection: the step never plays" }, // a bit beyond the count
    };
    for (const auto& c : cases)
        EXPECT_EQ (CycleBox::explanation (c.rule, c.selected), juce::String::fromUTF8 (c.text));

    // Cycles 1, 3 and 5 to 8 with AUTOMATION: the long wording if it fits 176 units, else the shorter one.
    const auto text = CycleBox::explanation ({ 8, 0xf5u, true }, 1);
    const auto pieces = juce::String::fromUTF8 ("cycles 1, 3 and 5\xe2\x80\x93"
                                                "8:8");
    EXPECT_TRUE (text == "The automation will apply on " + pieces || text == "Automation on " + pieces) << text;
    EXPECT_LE (OrvaneLookAndFeel::textWidth (OrvaneLookAndFeel::rubikFont (10.0f), text), 176.0f);
}

TEST_F (CycleBoxTest, WithoutAProcessorNothingIsEditedButClearStillAsks)
{
    box.processor = nullptr;
    selection = 1u;
    MouseGestures m (box);
    m.click (square (3));
    EXPECT_EQ (word (0), 0u);
    m.click ({ 130, 55 });
    m.click ({ 130, 55 });
    EXPECT_EQ (clears.size(), 1);
}

TEST_F (CycleBoxTest, PaintsTheLitSquaresOfAnAutomationRuleInAmber)
{
    selection = 1u;
    focus = 0;
    processor->pattern.cycleFlags[kTrack][0].store (0x1402u); // 4 cycles, cycle 2 plays, AUTOMATION
    juce::Image image (juce::Image::ARGB, 192, 66, true);
    {
        juce::Graphics g (image);
        box.paint (g);
    }
    // Squares are drawn 15 apart from x 64, so this point lies in cycle 2's square, the only lit
    // one, and 64 + 2 lies in cycle 1's.
    const auto lit = image.getPixelAt (64 + 15 + 2, 20);
    EXPECT_EQ (lit.getRed(), 0xff);
    EXPECT_EQ (lit.getGreen(), 0xa0);
    const auto dark = image.getPixelAt (64 + 2, 20);
    EXPECT_LT (dark.getBrightness(), 0.2f);
    EXPECT_EQ (image.getPixelAt (64 + 15 * 6 + 6, 25), image.getPixelAt (188, 25))
        << "beyond the count: an outline only";
}
