/*
 * Drives the resynthesis box with scripted mouse gestures and checks what comes out: the plug-in
 * parameters it writes, the keys its hit test returns and the pixels it paints. Gestures go in at
 * fixed points of the box, and results come back through paramValue or through a transparent image
 * that paintBox has the box draw into. Keys 0 to 3 stand for body/air, snap, density and formant,
 * 30 for the switch and -1 for nothing. The four controls answer only while the track's resynth
 * parameter is on, so tests that drag or paint them turn it on first.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/Mouse.h"
#include "support/MouseGestures.h"

namespace
{
using kelvotest::MouseGestures;

// Centres of the four controls' pictures and of the switch, in the box's coordinates.
const juce::Point<float> kBodyAir { 50.0f, 64.0f }, kSnap { 140.0f, 64.0f }, kDensity { 50.0f, 126.0f },
    kFormant { 140.0f, 126.0f }, kSwitch { 20.0f, 16.0f };

// Counts the host gestures of one parameter.
struct HostGestureCount : juce::AudioProcessorParameter::Listener
{
    // Starts and ends are counted apart, so a gesture still open shows as begun 1 with ended 0.
    int begun = 0, ended = 0;
    void parameterValueChanged (int, float) override {}
    // The conditional yields the counter itself, not a copy, so the increment lands in the chosen
    // field.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }
};

// Values read through paramValue are in the parameter's own units, for example 12 for twelve
// semitones, not the normalised 0 to 1 that the host sees.
class ResynthBoxTest : public kelvotest::EditorTest
{
protected:
    ResynthBox& box() { return editor().resynthBox; }
    // A parameter's ID ends in its track number, so track 5 switches on "resynth5".
    void resynthOn (int track = 0) { setParam ("resynth" + juce::String (track), 1.0f); }
    juce::Image paintBox (float offFade)
    {
        // Set by hand so the picture depends on the given fade and not on elapsed time: 0 paints
        // the box fully on, 1 fully faded. The image starts out cleared, so any alpha read later
        // was put there by paint.
        box().offFade = offFade;
        juce::Image image (juce::Image::ARGB, box().getWidth(), box().getHeight(), true);
        juce::Graphics g (image);
        box().paint (g);
        return image;
    }
    // The teal of the box's pictures, told from the faint white plate under them.
    static bool isInk (juce::Colour c) { return c.getAlpha() > 0x30 && c.getBlue() > c.getRed() + 0x30; }
};
} // namespace

//==============================================================================
TEST_F (ResynthBoxTest, FormantDragOf60PixelsReachesTwelveSemitonesAndSnapsBackToZero)
{
    resynthOn();
    HostGestureCount gestures;
    auto* formant = processor->parameters.getParameter ("formant0");
    // The counter lives on this test's stack while the parameter belongs to the processor, so the
    // listener has to be removed before the test ends.
    formant->addListener (&gestures);

    MouseGestures m (box());
    m.press (kFormant);
    // 60 px for 12 semitones makes 0.2 semitones per pixel.
    m.drag (kFormant + juce::Point<float> (60.0f, 0.0f));
    EXPECT_FLOAT_EQ (paramValue ("formant0"), 12.0f);
    EXPECT_EQ (ResynthBox::valueText (3, paramValue ("formant0")), "+12 ST");
    // Offsets count from the press point, not from the previous drag. The 30 px of overshoot here
    // are therefore not owed on the way back: the next drag, to 3.5 px, gives 3.5 x 0.2 = 0.7 at
    // once.
    m.drag (kFormant + juce::Point<float> (90.0f, 0.0f));
    EXPECT_FLOAT_EQ (paramValue ("formant0"), 12.0f) << "held at the top of its range";
    m.drag (kFormant + juce::Point<float> (3.5f, 0.0f)); // 0.7 semitones: inside the snap
    EXPECT_FLOAT_EQ (paramValue ("formant0"), 0.0f);
    m.drag (kFormant + juce::Point<float> (-4.0f, 0.0f)); // -0.8: outside it
    EXPECT_NEAR (paramValue ("formant0"), -0.8f, 1e-4f);
    // The sideways offset is back at 0, so the value must be 0 however far the pointer went up.
    m.drag (kFormant + juce::Point<float> (0.0f, -40.0f)); // FORMANT moves sideways only
    EXPECT_FLOAT_EQ (paramValue ("formant0"), 0.0f);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 0) << "one gesture held through the drag";
    m.release (kFormant);
    EXPECT_EQ (gestures.ended, 1);
    // -1 means that no control is held.
    EXPECT_EQ (box().dragKey, -1);
    formant->removeListener (&gestures);
}

TEST_F (ResynthBoxTest, DragsMoveEachControlItsOwnWayOnTheSelectedTrack)
{
    // The box edits the selected track, so selecting track 5 makes every drag below land on
    // parameters ending in 5.
    editor().setInstrument (5);
    resynthOn (5);
    const struct
    {
        // Here by is the offset from the press point. Screen y grows downwards, so a negative y is
        // an upward drag.
        juce::Point<float> at, by;
        const char* id;
        float expected;
    } cases[] = {
        { kBodyAir, { 30.0f, 0.0f }, "bodyAir5", 0.5f },  // 120 px for the range of 2
        { kBodyAir, { 0.0f, -30.0f }, "bodyAir5", 0.0f }, // sideways only
        { kSnap, { 0.0f, -45.0f }, "snap5", 2.0f },       // up raises: 90 px for the range of 2
        { kSnap, { 0.0f, 45.0f }, "snap5", 0.0f },
        { kSnap, { 0.0f, -2.0f }, "snap5", 1.0f },       // 1.044: within 0.06 of the default
        { kDensity, { 0.0f, 45.0f }, "density5", 0.5f }, // from its default 1 down by half
        { kDensity, { 0.0f, 2.0f }, "density5", 1.0f },  // 0.978: within 0.03 of the default
        { kDensity, { 0.0f, 3.0f }, "density5", 0.97f },
    };
    // The defaults are read and written in normalised form, which is what setValueNotifyingHost
    // takes. Without this reset a drag would start from the previous result: snap left at 2 and
    // dragged 45 px down would end at 1 instead of 0.
    for (const auto& c : cases)
    {
        // Every case starts from the control's default.
        for (const char* id : { "bodyAir5", "snap5", "density5" })
            processor->parameters.getParameter (id)->setValueNotifyingHost (
                processor->parameters.getParameter (id)->getDefaultValue());
        MouseGestures m (box());
        m.press (c.at);
        m.drag (c.at + c.by);
        m.release (c.at + c.by);
        // The tolerance is tight enough to see rounding: 3 px of density is 3/90, which gives
        // 0.9667 before rounding, and only 0.97 passes.
        EXPECT_NEAR (paramValue (c.id), c.expected, 1e-4f) << c.id << " by " << c.by.x << ", " << c.by.y;
    }
    EXPECT_FLOAT_EQ (paramValue ("density0"), 1.0f) << "track 0 untouched";
}

TEST_F (ResynthBoxTest, WithResynthesisOffOnlyTheSwitchAnswers)
{
    MouseGestures m (box());
    // No resynthOn here: the parameter is off at the start. Press, drag and double click are all
    // tried, since each of them could change a value.
    for (auto at : { kBodyAir, kSnap, kDensity, kFormant })
    {
        EXPECT_EQ (box().keyAt (at), -1);
        m.press (at);
        m.drag (at + juce::Point<float> (40.0f, -40.0f));
        m.release (at);
        m.doubleClick (at);
    }
    EXPECT_FLOAT_EQ (paramValue ("bodyAir0"), 0.0f);
    EXPECT_FLOAT_EQ (paramValue ("snap0"), 1.0f);
    EXPECT_FLOAT_EQ (paramValue ("formant0"), 0.0f);

    m.click (kSwitch);
    EXPECT_FLOAT_EQ (paramValue ("resynth0"), 1.0f);
    // The point that gave -1 above now finds the formant control, so the hit test follows the
    // parameter as soon as the switch is clicked.
    EXPECT_EQ (box().keyAt (kFormant), 3);
    m.click (kSwitch);
    EXPECT_FLOAT_EQ (paramValue ("resynth0"), 0.0f);
}

TEST_F (ResynthBoxTest, HitTestFollowsTheCellsWithTheLeftColumnWinningTheOverlap)
{
    resynthOn();
    // Left and top edges count as inside, right and bottom edges as outside: x 151.9 is still the
    // switch, 152 is not. The two columns overlap, and x 95 goes to the left one while 98 goes to
    // the right. The points at y 30 and y 92 lie above the pictures and still reach their
    // controls, whereas y 89 falls between the two rows.
    const struct
    {
        float x, y;
        int key;
    } cases[] = { { 12, 8, 30 },  { 151.9f, 23.9f, 30 }, { 152, 16, -1 },   { 6, 40, 0 },    { 97.9f, 87.9f, 0 },
                  { 95, 60, 0 },  { 98, 60, 1 },         { 185.9f, 60, 1 }, { 186, 60, -1 }, { 6, 102, 2 },
                  { 96, 120, 2 }, { 100, 149.9f, 3 },    { 50, 150, -1 },   { 50, 30, 0 },   { 150, 30, 1 },
                  { 50, 92, 2 },  { 150, 92, 3 },        { 50, 89, -1 },    { 3, 60, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (box().keyAt ({ c.x, c.y }), c.key) << c.x << ", " << c.y;
}

TEST_F (ResynthBoxTest, DoubleClickRestoresEachDefault)
{
    resynthOn();
    // All four values start away from their defaults, so a double click that did nothing would
    // show.
    setParam ("bodyAir0", -0.7f);
    setParam ("snap0", 0.2f);
    setParam ("density0", 0.3f);
    setParam ("formant0", 7.0f);
    MouseGestures m (box());
    HostGestureCount gestures;
    processor->parameters.getParameter ("snap0")->addListener (&gestures);
    for (auto at : { kBodyAir, kSnap, kDensity, kFormant })
        m.doubleClick (at);
    // Only snap is listened to, so the counts below cover one double click: a single begin and end
    // for the whole of it.
    processor->parameters.getParameter ("snap0")->removeListener (&gestures);
    EXPECT_FLOAT_EQ (paramValue ("bodyAir0"), 0.0f);
    EXPECT_FLOAT_EQ (paramValue ("snap0"), 1.0f);
    EXPECT_FLOAT_EQ (paramValue ("density0"), 1.0f);
    EXPECT_FLOAT_EQ (paramValue ("formant0"), 0.0f);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1) << "a complete gesture";
}

TEST_F (ResynthBoxTest, ValuesReadAsTheirLabelRowsPrintThem)
{
    // Body/air splits 100 in two: 0.4 gives 50 x (1 - 0.4) = 30 and 70. Snap prints its distance
    // from 1, so 1.25 is +25%. Formant rounds halves to the even number, so 1.5 and 2.5 both read
    // +2, and the sign is chosen after rounding, so -0.5 reads 0 ST without a minus.
    const struct
    {
        int key;
        float value;
        const char* text;
    } cases[] = { { 0, -1.0f, "100/0" },   { 0, 0.0f, "50/50" }, { 0, 1.0f, "0/100" },  { 0, 0.4f, "30/70" },
                  { 1, 2.0f, "+100%" },    { 1, 1.0f, "0%" },    { 1, 0.0f, "-100%" },  { 1, 1.25f, "+25%" },
                  { 2, 0.0f, "0%" },       { 2, 0.47f, "47%" },  { 2, 1.0f, "100%" },   { 3, 12.0f, "+12 ST" },
                  { 3, -12.0f, "-12 ST" }, { 3, 0.0f, "0 ST" },  { 3, 0.5f, "0 ST" },   { 3, 1.5f, "+2 ST" },
                  { 3, 2.5f, "+2 ST" },    { 3, -0.5f, "0 ST" }, { 3, -1.5f, "-2 ST" }, { 3, 0.6f, "+1 ST" } };
    for (const auto& c : cases)
        EXPECT_EQ (ResynthBox::valueText (c.key, c.value), c.text) << c.key << " at " << c.value;
}

//==============================================================================
TEST_F (ResynthBoxTest, DotFieldFillsFromTheCentreOutInMirrorGroups)
{
    const auto& field = ResynthBox::polkaDots();
    ASSERT_EQ (field.dots.size(), 47u);
    ASSERT_EQ (field.groups.size(), 15u);
    std::vector<int> seen;
    for (const auto& group : field.groups)
    {
        // Mirroring a dot across both axes of the picture gives four at most, and fewer when it
        // lies on an axis.
        EXPECT_LE (group.size(), 4u);
        seen.insert (seen.end(), group.begin(), group.end());
    }
    // Sorted, the collected indices must read 0, 1, 2 and so on. A dot 3 listed twice would stand
    // where 4 belongs.
    std::sort (seen.begin(), seen.end());
    for (int i = 0; i < 47; ++i)
        ASSERT_EQ (seen[(size_t) i], i) << "every dot in exactly one group";

    const auto positions = [&] (size_t g)
    {
        std::vector<std::pair<int, int>> at;
        for (int i : field.groups[g])
            at.push_back ({ field.dots[(size_t) i].x, field.dots[(size_t) i].y });
        return at;
    };
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ (positions (0), (P { { 40, 18 } }));
    // The mirror axes are x 40 and y 18, so 4 pairs with 76 and 11 with 25. Groups are not ordered
    // by distance: this one lies 36 px to the side, the next only 16.
    EXPECT_EQ (positions (1), (P { { 4, 11 }, { 76, 11 }, { 4, 25 }, { 76, 25 } }));
    EXPECT_EQ (positions (2), (P { { 24, 4 }, { 56, 4 }, { 24, 32 }, { 56, 32 } }));
    EXPECT_EQ (&ResynthBox::polkaDots(), &field) << "built once";
}

TEST_F (ResynthBoxTest, DensityZeroStillShowsTheCentreDotAndOneShowsThemAll)
{
    resynthOn();
    // With nothing hovered, the count depends on density alone.
    box().hoverKey = -1;
    const auto& field = ResynthBox::polkaDots();
    const auto litDots = [&] (const juce::Image& image)
    {
        int lit = 0;
        // Dot positions are relative to the picture, whose corner is at 12, 108. The centre dot at
        // 40, 18 is thus pixel 52, 126.
        for (const auto& dot : field.dots)
            lit += isInk (image.getPixelAt (12 + dot.x, 108 + dot.y)) ? 1 : 0;
        return lit;
    };
    setParam ("density0", 0.0f);
    auto image = paintBox (0.0f);
    EXPECT_TRUE (isInk (image.getPixelAt (52, 126)));
    EXPECT_EQ (litDots (image), 1);
    setParam ("density0", 0.5f); // round(23.5) = 24 dots: the last group drawn in part
    EXPECT_EQ (litDots (paintBox (0.0f)), 24);
    setParam ("density0", 1.0f);
    EXPECT_EQ (litDots (paintBox (0.0f)), 47);
}

TEST_F (ResynthBoxTest, BodyAirPictureTradesBarsForTheAirShelf)
{
    resynthOn();
    const auto inkIn = [&] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += isInk (image.getPixelAt (x, y)) ? 1 : 0;
        return count;
    };
    // The bars stand at the left; the air shelf rises at the right.
    const juce::Rectangle<int> bars (14, 50, 22, 22), shelfTop (70, 50, 22, 20);
    // -1 is all body and 1 all air, the two ends of the range.
    setParam ("bodyAir0", -1.0f);
    const auto body = paintBox (0.0f);
    setParam ("bodyAir0", 1.0f);
    const auto air = paintBox (0.0f);
    EXPECT_GT (inkIn (body, bars), 20);
    EXPECT_EQ (inkIn (air, bars), 0) << "all air: the bars vanish";
    // Alpha is summed rather than ink counted, so a shelf that grows stronger registers as well as
    // one that grows larger.
    int shelfBody = 0, shelfAir = 0;
    for (int y = shelfTop.getY(); y < shelfTop.getBottom(); ++y)
        for (int x = shelfTop.getX(); x < shelfTop.getRight(); ++x)
        {
            shelfBody += body.getPixelAt (x, y).getAlpha();
            shelfAir += air.getPixelAt (x, y).getAlpha();
        }
    EXPECT_GT (shelfAir, shelfBody * 2) << "all air: the shelf at its largest";
}

TEST_F (ResynthBoxTest, SnapAtTwoStartsTheEnvelopeAtTheTopOfThePicture)
{
    resynthOn();
    // Scans one column near the left edge of the picture from the top down. The first ink met is
    // the curve where the envelope starts; -1 means the column has none.
    const auto topOfCurve = [&] (const juce::Image& image)
    {
        for (int y = 44; y < 84; ++y)
            if (isInk (image.getPixelAt (101, y)))
                return y;
        return -1;
    };
    setParam ("snap0", 2.0f);
    EXPECT_NEAR (topOfCurve (paintBox (0.0f)), 48, 2);
    setParam ("snap0", 1.0f);
    EXPECT_NEAR (topOfCurve (paintBox (0.0f)), 64, 1) << "the plain envelope starts at level 1: y 64.5";
}

TEST_F (ResynthBoxTest, OffFadesLabelsAndPicturesButNotTheSwitch)
{
    resynthOn();
    const auto peak = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int most = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                most = std::max (most, (int) image.getPixelAt (x, y).getAlpha());
        return most;
    };
    const juce::Rectangle<int> label (12, 31, 40, 12), dots (40, 116, 24, 20), title (37, 8, 100, 16);
    // The resynth parameter stays on for both pictures, so the fade alone makes the difference.
    const auto on = paintBox (0.0f), off = paintBox (1.0f);
    // The casts matter: in whole numbers the quotient of the smaller peak by the larger would be
    // 0.
    EXPECT_NEAR ((float) peak (off, label) / (float) peak (on, label), 0.35f, 0.03f);
    EXPECT_NEAR ((float) peak (off, dots) / (float) peak (on, dots), 0.35f, 0.03f);
    EXPECT_EQ (peak (off, title), peak (on, title));
}

TEST_F (ResynthBoxTest, WithoutAProcessorItDrawsNothingAndIgnoresPresses)
{
    ResynthBox bare;
    bare.setBounds (0, 0, 192, 150);
    juce::Image image (juce::Image::ARGB, 192, 150, true);
    {
        // The inner braces end the Graphics before any pixel is read, so that drawing is finished
        // by then.
        juce::Graphics g (image);
        bare.paint (g);
    }
    for (int y = 0; y < 150; y += 3)
        for (int x = 0; x < 192; x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
    MouseGestures m (bare);
    m.click (kSwitch);
    m.doubleClick (kSwitch);
    // Reads the fixture's own processor, which the bare box was never given.
    EXPECT_FLOAT_EQ (paramValue ("resynth0"), 0.0f);
    EXPECT_EQ (bare.dragKey, -1);
}

TEST_F (ResynthBoxTest, HoverFollowsThePointerAndClearsOnExit)
{
    resynthOn();
    MouseGestures m (box());
    m.move (kSnap);
    EXPECT_EQ (box().hoverKey, 1);
    m.move (kSwitch);
    EXPECT_EQ (box().hoverKey, ResynthBox::kSwitchKey);
    // The exit is sent by hand, at a point to the right of the box.
    box().mouseExit (kelvotest::mouseAt (box(), { 300.0f, 10.0f }));
    EXPECT_EQ (box().hoverKey, -1);
}
