#include <gtest/gtest.h>

#include "support/EditorFixture.h"
#include "support/EngineRig.h"
#include "support/Mouse.h"

namespace
{
// The sample view of a window (its fonts loaded), painted on its own at 400 x 116: the waveform band runs from
// y 16 to 104, centred on y 60, with bars 2.5 px apart from x 6.55.
class SampleEditorPaint : public kelvotest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        view().setSize (400, 116);
        view().trimStart = 0.0f;
        view().trimEnd = 1.0f;
        view().decay = 1.0f;
    }
    SampleEditor& view() { return editor().sampleEditor; }

    void show (SampleBuffer::Ptr sound)
    {
        view().buffer = view().peakSource = sound;
        view().rebuildPeaks();
    }
    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, view().getWidth(), view().getHeight(), true);
        juce::Graphics g (image);
        view().paint (g);
        return image;
    }
    static int barX (int bar) { return (int) (6.55f + 2.5f * (float) bar + 0.7f); }
};

// Loud in its first half, silent in its second.
SampleBuffer::Ptr frontHeavy()
{
    return kelvotest::makeSound (48000, [] (int i) { return i < 24000 ? ((i & 1) ? 0.8f : -0.8f) : 0.0f; });
}
} // namespace

TEST_F (SampleEditorPaint, ASilentSoundDrawsStubs)
{
    show (kelvotest::makeSound (4800, [] (int) { return 0.0f; }));
    const auto image = paint();
    for (int bar : { 3, 80, 150 })
    {
        EXPECT_GT (image.getPixelAt (barX (bar), 60).getAlpha(), 100) << "bar " << bar << " has its 1.4 px stub";
        EXPECT_EQ (image.getPixelAt (barX (bar), 57).getAlpha(), 0) << "and nothing more";
    }
}

TEST_F (SampleEditorPaint, ReversedMirrorsBarsAndPlayedRangeButNotEnvelopePoints)
{
    show (frontHeavy());
    EnvelopeSettings envelope;
    envelope.count.store (3);
    const float xs[] { 0.0f, 0.25f, 1.0f }, ys[] { 1.0f, 0.5f, 1.0f };
    for (int i = 0; i < 3; ++i)
    {
        envelope.x[i].store (xs[i]);
        envelope.y[i].store (ys[i]);
    }
    view().ampEnv = &envelope;
    view().editEnv = 0;
    const int pointX = (int) view().xOf (0.25f), pointY = (int) view().envelopeY (0, 0.5f);

    const int leftBar = 30, rightBar = 120; // fractions 0.19 and 0.78 of the sound
    auto plain = paint();
    EXPECT_GT (plain.getPixelAt (barX (leftBar), 35).getAlpha(), 100);
    EXPECT_EQ (plain.getPixelAt (barX (rightBar), 35).getAlpha(), 0);
    EXPECT_GT (plain.getPixelAt (pointX, pointY).getAlpha(), 100);

    view().reversed = true;
    auto mirrored = paint();
    EXPECT_EQ (mirrored.getPixelAt (barX (leftBar), 35).getAlpha(), 0);
    EXPECT_GT (mirrored.getPixelAt (barX (rightBar), 35).getAlpha(), 100);
    EXPECT_GT (mirrored.getPixelAt (pointX, pointY).getAlpha(), 100) << "the envelope point stays where it is";

    // The played range mirrors too: a sound loud throughout, trimmed to its first half, shows full bars on the
    // left and ghosts on the right; reversed, the other way round.
    view().editEnv = -1;
    show (kelvotest::makeSound (48000, [] (int i) { return (i & 1) ? 0.8f : -0.8f; }));
    view().reversed = false;
    view().trimEnd = 0.5f;
    plain = paint();
    view().reversed = true;
    mirrored = paint();
    const auto isGhost = [] (juce::Colour c) { return c.getAlpha() > 0 && c.getAlpha() < 0x20; };
    EXPECT_GT (plain.getPixelAt (barX (leftBar), 35).getAlpha(), 100);
    EXPECT_TRUE (isGhost (plain.getPixelAt (barX (rightBar), 35)));
    EXPECT_TRUE (isGhost (mirrored.getPixelAt (barX (leftBar), 35)));
    EXPECT_GT (mirrored.getPixelAt (barX (rightBar), 35).getAlpha(), 100);
}

TEST_F (SampleEditorPaint, SliceLanesTakeTheirColours)
{
    show (frontHeavy());
    SliceSettings slices;
    slices.count.store (3);
    slices.start[1].store (1.0f / 3.0f);
    slices.start[2].store (2.0f / 3.0f);
    view().slices = &slices;
    view().lanes = { 0, 1, 2 };
    const auto image = paint();
    const int y = 116 - 12 - 1; // the lane strip on the bottom of the waveform band
    const juce::Colour expected[] { juce::Colour (0xffe8d4a8), juce::Colour (0xffffa000), juce::Colour (0xff3aaebf) };
    for (int k = 0; k < 3; ++k)
    {
        const auto pixel = image.getPixelAt ((int) view().xOf (((float) k + 0.5f) / 3.0f), y);
        const auto lane = expected[k];
        EXPECT_NEAR (pixel.getRed(), lane.getRed(), 40) << "slice " << k;
        EXPECT_NEAR (pixel.getGreen(), lane.getGreen(), 40) << "slice " << k;
        EXPECT_NEAR (pixel.getBlue(), lane.getBlue(), 40) << "slice " << k;
    }
    // Markers in cream over the band.
    const auto marker = image.getPixelAt ((int) view().xOf (1.0f / 3.0f), 20);
    EXPECT_GT (marker.getAlpha(), 150);
    EXPECT_GT (marker.getRed(), 200);
}

TEST_F (SampleEditorPaint, MessagesWinInTheirOrder)
{
    show (frontHeavy());
    view().statusProblem = true;
    view().status[0] = "SAMPLE NOT FOUND";
    const auto problem = paint().getPixelAt (200, 3);
    EXPECT_GT (problem.getRed(), problem.getGreen()) << "the problem notice fills the view in red";

    view().dropActive = true;
    const auto drop = paint();
    EXPECT_EQ (drop.getPixelAt (200, 3).getAlpha(), 0) << "a file drag hovering wins: only its outline and words";
}

TEST_F (SampleEditorPaint, EnvelopesFadesAndLoopAreDrawnWhereTheirHandlesAre)
{
    show (kelvotest::makeSound (48000, [] (int i)
                                { return (float) std::sin (i * 0.05) * (float) std::exp (-(i % 12000) / 3000.0); }));
    EnvelopeSettings envelope;
    envelope.count.store (3);
    const float xs[] { 0.0f, 0.4f, 1.0f }, ys[] { 1.0f, 0.3f, 0.8f };
    for (int i = 0; i < 3; ++i)
    {
        envelope.x[i].store (xs[i]);
        envelope.y[i].store (ys[i]);
    }
    envelope.on.store (true);
    view().ampEnv = &envelope;
    view().editEnv = 0;
    view().hoverPoint = 1;
    view().pointsFull = true;
    view().loopOn = true;
    view().loopStart = 0.55f;
    view().loopEnd = 0.8f;
    view().loopXfade = 0.4f;
    auto image = paint();
    kelvotest::writeSnapshot (image, "sample-editor-envelope.png");
    // The hovered point is filled in the envelope's cream; its label sits above it.
    const auto point = image.getPixelAt ((int) view().xOf (0.4f), (int) view().envelopeY (0, 0.3f));
    EXPECT_GT (point.getRed(), 200);
    // The loop's start marker stands in teal at the bottom of the band.
    const auto stem = image.getPixelAt ((int) std::round (view().xOf (0.55f)), 100);
    EXPECT_GT (stem.getBlue(), stem.getRed());

    SliceSettings slices;
    slices.count.store (3);
    slices.start[1].store (0.3f);
    slices.start[2].store (0.6f);
    slices.fadeIn[1].store (0.3f);
    slices.fadeOut[1].store (0.4f);
    view().editEnv = -1;
    view().loopOn = false;
    view().slices = &slices;
    view().lanes = { 0, 1, 2 };
    view().currentSlice = 1;
    view().expanded = true;
    image = paint();
    kelvotest::writeSnapshot (image, "sample-editor-slices.png");
    // The fade-in of slice 1 darkens the band's top just after its start.
    const auto faded = image.getPixelAt ((int) view().xOf (0.31f), 20);
    EXPECT_GT (faded.getAlpha(), 0x40);
}
