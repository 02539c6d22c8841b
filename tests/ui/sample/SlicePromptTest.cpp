/*
 * Takes a SlicePrompt through its cycle with no message loop: open() puts a question, a press or
 * key answers or dismisses it, and a yes to generate passes through the calculating pause before
 * it is reported. The tests call keyPressed() and timerCallback() directly and send the pointer
 * through MouseGestures, then read the prompt's kind, hover, track and phase and the strings its
 * callbacks left in answers. Box and buttons depend on the kind, so points are taken after
 * opening. The last test checks pixels of snapshots instead.
 */
#include <gtest/gtest.h>

#include "support/Mouse.h"
#include "support/MouseGestures.h"
#include "ui/OrvaneLookAndFeel.h"
#include "ui/sample/SlicePrompt.h"

namespace
{
using kelvotest::MouseGestures;

// A prompt of the sample editor's size whose answers are recorded.
class SlicePromptTest : public ::testing::Test
{
protected:
    // Differs from 0 and from the -1 that close() leaves in track, so "leave 5" proves that the
    // opened track reached the callback.
    static constexpr int kTrack = 5;

    void SetUp() override
    {
        // The origin is off 0, 0 so that parent coordinates taken for local ones would show: a box
        // centred in the prompt has its middle at 220, 58, not at 281, 130.
        prompt.setBounds (61, 72, 440, 116);
        prompt.onGenerateSlices = [this] (int t) { answers.add ("generate " + juce::String (t)); };
        prompt.onLeaveSliceMode = [this] (int t) { answers.add ("leave " + juce::String (t)); };
        prompt.onReplaceSample = [this] (int t) { answers.add ("replace " + juce::String (t)); };
    }

    // Overwrites detail but leaves sliceHint as the test set it. A test that needs its own detail
    // text has to call prompt.open() itself.
    void open (int kind)
    {
        prompt.detail = "THE CURRENT SAMPLE WILL BE DISCARDED";
        prompt.open (kind, kTrack);
    }
    // Call it once a question is open: while calculating, button (0) is an empty rectangle.
    juce::Point<float> centreOf (int button) { return prompt.button (button).toFloat().getCentre(); }
    // A point inside the box that is on neither button: just inside its top-left corner.
    juce::Point<float> blank() { return prompt.box().toFloat().getTopLeft() + juce::Point<float> (3.0f, 3.0f); }
    // Still within the prompt, so the press reaches it, but clear of the box: the tallest, 96 px
    // in 116, starts at y 10.
    juce::Point<float> outside() { return { 2.0f, 2.0f }; }

    SlicePrompt prompt;
    juce::StringArray answers;
};

juce::KeyPress key (int code, int mods = 0) { return juce::KeyPress (code, juce::ModifierKeys (mods), 0); }
} // namespace

TEST_F (SlicePromptTest, OpeningShowsTheQuestionAndClosingHidesIt)
{
    open (SlicePrompt::leave);
    EXPECT_TRUE (prompt.isVisible());
    EXPECT_TRUE (prompt.isTimerRunning());
    EXPECT_EQ (prompt.track, kTrack);
    EXPECT_EQ (prompt.hover, -1);
    EXPECT_EQ (prompt.phase, 0.0);

    prompt.close();
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_FALSE (prompt.isTimerRunning());
    EXPECT_EQ (prompt.track, -1);
    EXPECT_EQ (prompt.kind, SlicePrompt::hidden);

    // Opened under a closing drawer, the question waits unseen with its timer running.
    prompt.open (SlicePrompt::generate, kTrack, false);
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_TRUE (prompt.isTimerRunning());
}

TEST_F (SlicePromptTest, TheBoxIsSizedForItsQuestionAndCentred)
{
    struct Case
    {
        int kind;
        bool hint;
        int height;
    };
    // 38 px is the hint panel: generate has it even with sliceHint false, 46 + 38 = 84, while
    // replace grows from 58 to 96 only when the flag is set.
    const Case cases[] = {
        { SlicePrompt::calculating, false, 26 }, { SlicePrompt::generate, false, 46 + 38 },
        { SlicePrompt::leave, false, 58 },       { SlicePrompt::replace, false, 58 },
        { SlicePrompt::replace, true, 58 + 38 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        prompt.sliceHint = c.hint;
        open (c.kind);
        const auto box = prompt.box();
        EXPECT_EQ (box.getHeight(), c.height);
        EXPECT_GE (box.getWidth(), 190);
        // Doubling the centre keeps the comparison in whole pixels. With an even 440 x 116 it has
        // to match exactly, at 220, 58; the 1 px of play matters only for an odd size.
        EXPECT_LE (std::abs (box.getCentreX() * 2 - prompt.getWidth()), 1);
        EXPECT_LE (std::abs (box.getCentreY() * 2 - prompt.getHeight()), 1);
        EXPECT_EQ (prompt.button (0).isEmpty(), c.kind == SlicePrompt::calculating);
    }

    // The long title of the generate question widens the box past the least width, 14 px beside the text.
    open (SlicePrompt::generate);
    const float title = OrvaneLookAndFeel::textWidth (OrvaneLookAndFeel::rubikFont (10.0f),
                                                      "GENERATE SLICE POINTS + MAP TO SEQUENCER?");
    // The least width of 190 already leaves 190 - 28 = 162 for text, so a shorter title would pass
    // the next check without any widening.
    ASSERT_GT (title, 162.0f);
    EXPECT_GE ((float) prompt.box().getWidth(), title + 28.0f);

    // A long detail line widens the replace question, still centred.
    prompt.sliceHint = false;
    prompt.detail = "THE CURRENT SAMPLE WILL BE DISCARDED AND ITS RESYNTHESIS WILL BE LOST";
    prompt.open (SlicePrompt::replace, kTrack);
    const float detail = OrvaneLookAndFeel::textWidth (OrvaneLookAndFeel::rubikFont (9.0f), prompt.detail);
    EXPECT_GE ((float) prompt.box().getWidth(), detail + 28.0f);
    EXPECT_LE (std::abs (prompt.box().getCentreX() * 2 - prompt.getWidth()), 1);
}

TEST_F (SlicePromptTest, ButtonsSitAsACentredPairAtTheBoxFoot)
{
    for (int kind : { (int) SlicePrompt::generate, (int) SlicePrompt::leave, (int) SlicePrompt::replace })
    {
        SCOPED_TRACE (kind);
        open (kind);
        const auto box = prompt.box(), first = prompt.button (0), second = prompt.button (1);
        EXPECT_EQ (first.getHeight(), 13);
        EXPECT_EQ (second.getHeight(), 13);
        EXPECT_EQ (first.getY(), box.getBottom() - 19);
        EXPECT_EQ (second.getY(), first.getY());
        EXPECT_EQ (second.getX() - first.getRight(), 10);
        // Sums of left and right edges are twice the middles, so 1 px here is half a pixel of
        // offset, which a pair of odd total width needs in a box of even width.
        EXPECT_LE (std::abs ((first.getX() + second.getRight()) - (box.getX() + box.getRight())), 1);
    }
}

// Generate takes a press on the blank of its box as a yes, while leave and replace wait for a
// button. A press outside dismisses generate and leave but cannot stop calculating. A yes to
// generate records nothing yet, because its callback waits for the pause to end.
TEST_F (SlicePromptTest, PressesAnswerAsEachQuestionAllows)
{
    enum Where
    {
        first,
        second,
        blankOfBox,
        away
    };
    struct Case
    {
        int kind;
        Where where;
        int kindAfter;
        const char* answer; // "" none
    };
    const Case cases[] = {
        { SlicePrompt::generate, first, SlicePrompt::calculating, "" },
        { SlicePrompt::generate, blankOfBox, SlicePrompt::calculating, "" },
        { SlicePrompt::generate, second, SlicePrompt::hidden, "" },
        { SlicePrompt::generate, away, SlicePrompt::hidden, "" },
        { SlicePrompt::leave, first, SlicePrompt::hidden, "leave 5" },
        { SlicePrompt::leave, blankOfBox, SlicePrompt::leave, "" },
        { SlicePrompt::leave, second, SlicePrompt::hidden, "" },
        { SlicePrompt::leave, away, SlicePrompt::hidden, "" },
        { SlicePrompt::replace, first, SlicePrompt::hidden, "replace 5" },
        { SlicePrompt::replace, blankOfBox, SlicePrompt::replace, "" },
        { SlicePrompt::replace, second, SlicePrompt::hidden, "" },
        { SlicePrompt::calculating, blankOfBox, SlicePrompt::calculating, "" },
        { SlicePrompt::calculating, away, SlicePrompt::calculating, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " at " + juce::String ((int) c.where));
        // The rows share one prompt and one answer list. A row may end with its question still
        // open, as leave with a blank press does, and the next open() replaces it.
        answers.clear();
        open (c.kind == SlicePrompt::calculating ? SlicePrompt::generate : c.kind);
        if (c.kind == SlicePrompt::calculating)
            prompt.keyPressed (key (juce::KeyPress::returnKey));
        ASSERT_EQ (prompt.kind, c.kind);
        const juce::Point<float> at = c.where == first    ? centreOf (0)
                                      : c.where == second ? centreOf (1)
                                      : c.where == away   ? outside()
                                                          : blank();
        MouseGestures (prompt).click (at);
        EXPECT_EQ (prompt.kind, c.kindAfter);
        EXPECT_EQ (prompt.isVisible(), c.kindAfter != SlicePrompt::hidden);
        // Joining the list also catches a callback fired twice, which would read "leave 5,leave
        // 5".
        EXPECT_EQ (answers.joinIntoString (","), juce::String (c.answer));
    }
}

TEST_F (SlicePromptTest, ReturnAnswersAndEscapeDismissesExceptWhileCalculating)
{
    struct Case
    {
        int kind;
        juce::KeyPress pressed;
        // What keyPressed() returns: on false JUCE offers the key to the parent component. Escape
        // while calculating is passed on this way, yet plain Return and Escape are both swallowed
        // when the prompt is hidden.
        bool consumed;
        int kindAfter;
        const char* answer;
    };
    const auto ret = key (juce::KeyPress::returnKey), esc = key (juce::KeyPress::escapeKey);
    const Case cases[] = {
        { SlicePrompt::generate, ret, true, SlicePrompt::calculating, "" },
        { SlicePrompt::leave, ret, true, SlicePrompt::hidden, "leave 5" },
        { SlicePrompt::replace, ret, true, SlicePrompt::hidden, "replace 5" },
        { SlicePrompt::calculating, ret, true, SlicePrompt::calculating, "" },
        { SlicePrompt::hidden, ret, true, SlicePrompt::hidden, "" },
        { SlicePrompt::generate, esc, true, SlicePrompt::hidden, "" },
        { SlicePrompt::leave, esc, true, SlicePrompt::hidden, "" },
        { SlicePrompt::replace, esc, true, SlicePrompt::hidden, "" },
        { SlicePrompt::calculating, esc, false, SlicePrompt::calculating, "" },
        { SlicePrompt::hidden, esc, true, SlicePrompt::hidden, "" },
        { SlicePrompt::leave, key (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier), false,
          SlicePrompt::leave, "" },
        { SlicePrompt::leave, key (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier), false,
          SlicePrompt::leave, "" },
        { SlicePrompt::leave, key ('y'), false, SlicePrompt::leave, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + c.pressed.getTextDescription());
        answers.clear();
        // Closes what the row before left open, so that the hidden rows, which skip open(), start
        // hidden.
        prompt.close();
        if (c.kind != SlicePrompt::hidden)
            open (c.kind == SlicePrompt::calculating ? SlicePrompt::generate : c.kind);
        if (c.kind == SlicePrompt::calculating)
            MouseGestures (prompt).click (centreOf (0));
        ASSERT_EQ (prompt.kind, c.kind);
        EXPECT_EQ (prompt.keyPressed (c.pressed), c.consumed);
        EXPECT_EQ (prompt.kind, c.kindAfter);
        EXPECT_EQ (answers.joinIntoString (","), juce::String (c.answer));
    }
}

TEST_F (SlicePromptTest, CalculatingEndsAfterSixtyTicksWithTheGenerateAnswer)
{
    open (SlicePrompt::generate);
    // Ninety ticks are more than the pause lasts, so a question that counted them toward it would
    // have closed by now.
    for (int i = 0; i < 90; ++i)
        prompt.timerCallback(); // the question itself waits for an answer
    EXPECT_EQ (prompt.kind, SlicePrompt::generate);

    prompt.keyPressed (key (juce::KeyPress::returnKey));
    ASSERT_EQ (prompt.kind, SlicePrompt::calculating);
    EXPECT_EQ (prompt.phase, 0.0) << "the pause counts from the answer";
    // 59 ticks fall one short; the sixtieth, sent on its own below, both hides the prompt and
    // reports the answer.
    for (int i = 0; i < 59; ++i)
        prompt.timerCallback();
    EXPECT_EQ (prompt.kind, SlicePrompt::calculating);
    EXPECT_TRUE (answers.isEmpty());

    prompt.timerCallback();
    EXPECT_EQ (prompt.kind, SlicePrompt::hidden);
    EXPECT_FALSE (prompt.isVisible());
    EXPECT_FALSE (prompt.isTimerRunning());
    EXPECT_EQ (answers, juce::StringArray ("generate 5"));
}

TEST_F (SlicePromptTest, HoverFollowsTheButtonsOfAQuestionOnly)
{
    open (SlicePrompt::leave);
    MouseGestures mouse (prompt);
    mouse.move (centreOf (1));
    EXPECT_EQ (prompt.hover, 1);
    mouse.move (centreOf (0));
    EXPECT_EQ (prompt.hover, 0);
    mouse.move (blank());
    EXPECT_EQ (prompt.hover, -1);
    mouse.move (centreOf (1));
    // The exit comes while button 1 is still hovered, so the light has to be cleared by the exit
    // itself and not by a move to a blank spot.
    prompt.mouseExit (kelvotest::mouseAt (prompt, outside()));
    EXPECT_EQ (prompt.hover, -1);

    MouseGestures (prompt).click (centreOf (0)); // answers, closing
    open (SlicePrompt::generate);
    prompt.keyPressed (key (juce::KeyPress::returnKey));
    mouse.move (prompt.box().toFloat().getCentre());
    EXPECT_EQ (prompt.hover, -1) << "CALCULATING has no buttons";
}

TEST_F (SlicePromptTest, PaintingDimsTheEditorAndLightsTheOfferedAnswer)
{
    OrvaneLookAndFeel::createSharedTypefaces();
    prompt.setBounds (0, 0, 440, 116);
    prompt.sliceHint = true;
    open (SlicePrompt::replace);
    const auto pixel = [] (const juce::Image& image, juce::Point<int> at) { return image.getPixelAt (at.x, at.y); };
    // 35 percent of the way from cream to light grey, about 228, 215, 187 in RGB.
    const auto accent = juce::Colour (0xffe8d4a8).interpolatedWith (juce::Colour (0xffdddddd), 0.35f);
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 &&
               std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    auto image = prompt.createComponentSnapshot (prompt.getLocalBounds());
    kelvotest::writeSnapshot (image, "slice-prompt-replace.png");
    const auto box = prompt.box();
    const juce::Point<int> inBoxBlank (box.getX() + 3, box.getY() + 3);
    EXPECT_EQ (pixel (image, inBoxBlank).getARGB(), 0xff0e0e0eu);
    // 0x8c is 140 of 255, so about 45 percent of what lies beneath still shows.
    EXPECT_NEAR (pixel (image, { 2, 2 }).getAlpha(), 0x8c, 1) << "the sample editor shows dimmed";
    // A button's corner pixel: lit for the first answer, dark for the second.
    const auto corner = [this] (int b) { return prompt.button (b).getTopLeft() + juce::Point<int> (3, 1); };
    EXPECT_TRUE (near (pixel (image, corner (0)), accent));
    EXPECT_EQ (pixel (image, corner (1)).getARGB(), 0xff0e0e0eu);
    // The amber BARS outline lies in the hint panel, between the title and the buttons.
    bool amber = false;
    // Rows 30 to 76 of the 96 px box: below the title, and above the buttons that start at 96 - 19
    // = 77.
    for (int y = box.getY() + 30; y < prompt.button (0).getY() && ! amber; ++y)
        for (int x = box.getX(); x < box.getRight() && ! amber; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Blue under 60 shuts out the cream accent, whose blue is near 187.
            amber = c.getRed() > 200 && c.getGreen() > 110 && c.getGreen() < 190 && c.getBlue() < 60;
        }
    EXPECT_TRUE (amber);

    // The pointer on KEEP moves the light there.
    MouseGestures (prompt).move (prompt.button (1).toFloat().getCentre());
    image = prompt.createComponentSnapshot (prompt.getLocalBounds());
    EXPECT_EQ (pixel (image, corner (0)).getARGB(), 0xff0e0e0eu);
    EXPECT_TRUE (near (pixel (image, corner (1)), accent));

    // CALCULATING: the block shows for the first quarter second of every half.
    prompt.close();
    open (SlicePrompt::generate);
    prompt.keyPressed (key (juce::KeyPress::returnKey));
    // Counts bright pixels in a fresh snapshot, so it sees the current phase, and leaves out a 2
    // px rim of the box. Text that stays the same cancels out when two counts are subtracted.
    const auto litCount = [this]
    {
        const auto shot = prompt.createComponentSnapshot (prompt.getLocalBounds());
        int lit = 0;
        const auto b = prompt.box();
        for (int y = b.getY() + 2; y < b.getBottom() - 2; ++y)
            for (int x = b.getX() + 2; x < b.getRight() - 2; ++x)
                lit += shot.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return lit;
    };
    const int withBlock = litCount();
    kelvotest::writeSnapshot (prompt.createComponentSnapshot (prompt.getLocalBounds()), "slice-prompt-calculating.png");
    // Set by hand in place of ticks: 0.3 lies in the dark part from 0.25 to 0.5, and 0.6 is 0.1
    // into the next half, lit again.
    prompt.phase = 0.3;
    // The block has 6 x 9 = 54 pixels; asking for 40 leaves room for soft edges.
    EXPECT_GE (withBlock - litCount(), 40) << "a 6 x 9 block goes dark";
    prompt.phase = 0.6;
    EXPECT_EQ (litCount(), withBlock);
}
