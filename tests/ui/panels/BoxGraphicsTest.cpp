/*
 * Checks the functions behind the EQ graph: the mapping between x and frequency, the response
 * curve, the handles and their hit test, and the drag rule, then the scoped ink colour and the
 * alpha rounding. Hit test and drag share one set of keys: 0 is the low cut, 1 the high cut, 2 and
 * 3 the bells, while 9 means the background and -1 a miss.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "ui/panels/BoxGraphics.h"

namespace
{
const juce::Rectangle<float> kArea (12.0f, 18.0f, 168.0f, 44.0f);

struct Eq
{
    float hp = 20.0f, lp = 20000.0f;
    int bells = 0;
    float freq[2] = { 1000.0f, 1000.0f }, gain[2] = {}, q[2] = { 1.0f, 1.0f };
    // Both bells are written whatever the count, so no values of an earlier case linger in eq.
    void into (EqSettings& eq) const
    {
        eq.hp = hp;
        eq.lp = lp;
        eq.bellCount = bells;
        for (int b = 0; b < 2; ++b)
        {
            eq.freq[b] = freq[b];
            eq.gain[b] = gain[b];
            eq.q[b] = q[b];
        }
    }
};
} // namespace

TEST (BoxGraphics, FrequencyAxisSpansThreeDecadesAndClampsOutsideTheArea)
{
    EXPECT_FLOAT_EQ (boxgfx::frequencyAt (kArea, kArea.getX()), 20.0f);
    // The middle of a logarithmic axis is the geometric mean of its ends: the root of 20 x 20000
    // is 632.46.
    EXPECT_NEAR (boxgfx::frequencyAt (kArea, kArea.getCentreX()), 632.46f, 0.05f);
    EXPECT_NEAR (boxgfx::frequencyAt (kArea, kArea.getRight()), 20000.0f, 0.5f);
    EXPECT_FLOAT_EQ (boxgfx::frequencyAt (kArea, kArea.getX() - 30.0f), 20.0f);
    EXPECT_NEAR (boxgfx::frequencyAt (kArea, kArea.getRight() + 30.0f), 20000.0f, 0.5f);
    EXPECT_NEAR (boxgfx::xOfFrequency (kArea, 1000.0f), kArea.getX() + kArea.getWidth() * 0.56632334f, 1e-3f);
}

TEST (BoxGraphics, ResponseIsFlatAtRestAndCutsCountFromJustInsideTheirRestingEdges)
{
    EqSettings eq;
    for (const float hz : { 20.0f, 100.0f, 1000.0f, 19000.0f })
        EXPECT_FLOAT_EQ (boxgfx::eqResponseDb (hz, eq), 0.0f) << hz;

    // 20.5 Hz and 19,999 Hz still count as off; a hair inside, the cuts act.
    const std::tuple<float, float, bool> cuts[] = {
        { 20.5f, 20000.0f, false }, { 20.6f, 20000.0f, true }, { 20.0f, 19999.0f, false }, { 20.0f, 19998.0f, true }
    };
    for (const auto& [hp, lp, acts] : cuts)
    {
        Eq { hp, lp }.into (eq);
        // The response is probed at the cut's own frequency, where an acting cut is already more
        // than 2 dB down and one that counts as off leaves 0 dB.
        const float probe = hp > 20.0f ? hp : lp;
        EXPECT_EQ (boxgfx::eqResponseDb (probe, eq) < -2.0f, acts) << hp << " " << lp;
    }

    // A bell's peak is its gain; a 12 dB bell drawn at 48 kHz.
    Eq bell;
    bell.bells = 1;
    bell.gain[0] = 12.0f;
    bell.into (eq);
    EXPECT_NEAR (boxgfx::eqResponseDb (1000.0f, eq), 12.0f, 0.01f);
    EXPECT_NEAR (boxgfx::eqResponseDb (20.0f, eq), 0.0f, 0.1f);
}

TEST (BoxGraphics, HitTestPrefersBellsThenTheEarlierHandleThenTheBackground)
{
    EqSettings eq;
    Eq e;
    e.hp = 200.0f;
    e.bells = 2;
    e.freq[0] = e.freq[1] = 210.0f; // both bells next to the low cut's handle
    e.gain[0] = e.gain[1] = 3.0f;   // the cut and the bells lift the curve to the bells' own level
    e.into (eq);
    // At 200 and 210 Hz the handles lie only 168 x ln 1.05 / ln 1000 = 1.2 px apart across, so the
    // pointer is within reach of three of them at once and the order of preference decides.
    const auto balls = boxgfx::eqBalls (eq, kArea, 12.0f);
    ASSERT_EQ (balls.size(), 4u);
    EXPECT_EQ (balls[0].key, 0);
    EXPECT_EQ (balls[3].key, 3);
    const auto lowCut = balls[0];
    EXPECT_EQ (boxgfx::eqHover (eq, kArea, lowCut.x, lowCut.y, 12.0f), 2) << "bell 1 wins over the cut and over bell 2";

    Eq flat;
    flat.into (eq);
    // 15 px below the middle is still inside the area, whose half height is 22, but clear of the
    // handles of a flat curve.
    const float midY = kArea.getCentreY() + 15.0f;
    // The background is the area grown by 4 px with its left edge included: 4 px left still hits it.
    const std::pair<float, int> lefts[] = { { 3.0f, 9 }, { 4.0f, 9 }, { 4.5f, -1 } };
    for (const auto& [offset, key] : lefts)
        EXPECT_EQ (boxgfx::eqHover (eq, kArea, kArea.getX() - offset, midY, 12.0f), key) << offset << " px left";
    EXPECT_EQ (boxgfx::eqHover (eq, kArea, kArea.getRight() + 3.9f, midY, 12.0f), 9);
    EXPECT_EQ (boxgfx::eqHover (eq, kArea, kArea.getRight() + 4.0f, midY, 12.0f), -1) << "the right edge is excluded";
}

TEST (BoxGraphics, DragRuleKeepsTheCutsApartAndBellsWithinTheMastersScale)
{
    EqSettings eq;
    Eq e;
    e.hp = 400.0f;
    e.bells = 1;
    e.into (eq);
    // The pointer asks for 300 Hz, below the low cut at 400, so the limit of 400 x 1.5 applies.
    boxgfx::eqDragTo (eq, kArea, 1, boxgfx::xOfFrequency (kArea, 300.0f), 0.0f);
    EXPECT_FLOAT_EQ (eq.lp.load(), 600.0f) << "the high cut stops at 1.5 x the low cut";
    boxgfx::eqDragTo (eq, kArea, 0, kArea.getX() - 50.0f, 0.0f);
    EXPECT_FLOAT_EQ (eq.hp.load(), 20.0f) << "left of the area is 20 Hz";
    // Read after both cut drags, so the two bumps expected below are those of the bell and of key
    // 7.
    const int before = eq.version.load();
    // A pointer above the area is held at the top of the scale, which is 6 dB here, not the 12 dB
    // used for the handles above.
    boxgfx::eqDragTo (eq, kArea, 2, kArea.getCentreX(), kArea.getY() - 20.0f);
    EXPECT_FLOAT_EQ (eq.gain[0].load(), 6.0f);
    boxgfx::eqDragTo (eq, kArea, 7, kArea.getCentreX(), 0.0f);
    EXPECT_EQ (eq.version.load(), before + 2) << "every drag bumps the version, also of an unknown key";
}

TEST (BoxGraphics, ScopedInkRestoresTheInkBefore)
{
    // Plain auto takes a copy, so this stays the old colour while the scoped ink is in force.
    const auto before = boxgfx::graphInkRef();
    {
        const boxgfx::ScopedGraphInk amber (juce::Colour (0xffffa000));
        EXPECT_EQ (boxgfx::graphInkRef().getARGB(), 0xffffa000u);
    }
    EXPECT_EQ (boxgfx::graphInkRef(), before);
}

TEST (BoxGraphics, AlphaFactorsBecomeBytesAsThePanelsRoundThem)
{
    // The factor is clamped to 0..1 and then rounded, not truncated: 0.45 x 255 = 114.75 becomes
    // 115 and 0.5 x 255 = 127.5 becomes 128.
    const std::pair<float, int> cases[] = { { -0.2f, 0 },  { 0.0f, 0 },   { 0.45f, 115 },
                                            { 0.5f, 128 }, { 1.0f, 255 }, { 1.3f, 255 } };
    for (const auto& [a, byte] : cases)
        EXPECT_EQ (boxgfx::withAlphaFactor (juce::Colours::red, a).getAlpha(), byte) << a;
}
