/*
 * Checks the master side of the editor: track arrows, effect pages, the output label, the feedback
 * readout and the compressor's reduction meter. Most tests call a control's callback directly and
 * read the editor's state straight after. The meter test goes the whole way instead: it renders
 * audio through an EngineRig, lets the processor publish its reduction, steps the window by a
 * frame, then looks at the painted squares and at the areas marked for repainting.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/EngineRig.h"

namespace
{
class EditorMaster : public kelvotest::EditorTest
{
};

// Records which areas of a component are marked for repainting, with or without a window on screen.
class RepaintAreas
{
public:
    // The component takes ownership of the recorder, and it must outlive this object, whose
    // destructor takes the recorder out again. Until then the recorder refers back to this object.
    explicit RepaintAreas (juce::Component& c) : component (c)
    {
        component.setCachedComponentImage (new Recorder (*this));
        areas.clear(); // installing the recorder repaints the component once
    }
    ~RepaintAreas() { component.setCachedComponentImage (nullptr); }

    bool touched (juce::Rectangle<int> area) const
    {
        return std::any_of (areas.begin(), areas.end(), [area] (const auto& a) { return a.intersects (area); });
    }
    void clear() { areas.clear(); }

private:
    struct Recorder : juce::CachedComponentImage
    {
        explicit Recorder (RepaintAreas& o) : owner (o) {}
        // Nothing is cached: the component is drawn straight through, so it looks the same with
        // the recorder in place.
        void paint (juce::Graphics& g) override { owner.component.paintEntireComponent (g, false); }
        bool invalidateAll() override
        {
            // A full repaint is stored as the whole local area, so touched() finds it for a
            // rectangle anywhere inside the component.
            owner.areas.push_back (owner.component.getLocalBounds());
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            owner.areas.push_back (area);
            // True lets JUCE carry the repaint on towards the window; false would end it here.
            return true;
        }
        void releaseResources() override {}
        RepaintAreas& owner;
    };

    juce::Component& component;
    std::vector<juce::Rectangle<int>> areas;
};

// The row of the gain-reduction squares in the master box.
const juce::Rectangle<int> kReductionRow { 132, 132, 48, 4 };

// The gain-reduction squares lit in the master box as it paints itself: amber against the unlit white.
int litReductionSquares (MasterBox& box)
{
    const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    int lit = 0;
    for (int k = 0; k < 9; ++k)
    {
        // Squares run from right to left, 5.5 apart: k = 0 reads x = 178, k = 1 reads 172 and k =
        // 8 reads 134, all inside kReductionRow. Unlit white fails on its blue.
        const auto c = image.getPixelAt ((int) (178.0f - 5.5f * (float) k), 134);
        lit += c.getRed() > 0xa0 && c.getGreen() > 0x60 && c.getBlue() < 0x40 ? 1 : 0;
    }
    return lit;
}
} // namespace

// The tabs stand in the order 0, 3, 1, 2, 4, 5, 6, 7, so neighbours are not a matter of adding or
// subtracting one.
TEST_F (EditorMaster, ArrowsStepThroughTheTabOrderAndWrap)
{
    auto& e = editor();
    // Selected track, then the previous and the next in the tabs' order.
    const int table[8][3] = { { 0, 7, 3 }, { 3, 0, 1 }, { 1, 3, 2 }, { 2, 1, 4 },
                              { 4, 2, 5 }, { 5, 4, 6 }, { 6, 5, 7 }, { 7, 6, 0 } };
    for (const auto& row : table)
    {
        setParam ("instrumentType", (float) row[0]);
        e.fxPrev.onClick();
        EXPECT_EQ (processor->getInstrumentType(), row[1]) << "previous of " << row[0];
        // Set again because the arrow press above has moved the selection.
        setParam ("instrumentType", (float) row[0]);
        e.fxNext.onClick();
        EXPECT_EQ (processor->getInstrumentType(), row[2]) << "next of " << row[0];
    }
}

TEST_F (EditorMaster, NameClickTogglesThePageAndASendPressAlwaysShowsIt)
{
    auto& e = editor();
    e.setMode (1);
    ASSERT_EQ (e.fxPage, 0);
    e.fxNames[0].onClick();
    EXPECT_EQ (e.fxPage, -1);
    for (auto& name : e.fxNames)
        EXPECT_FALSE (name.selected);
    EXPECT_EQ (e.fxDrawer.page, 0) << "the drawer keeps the delay page while it slides shut";
    e.fxNames[0].onClick();
    EXPECT_EQ (e.fxPage, 0);
    EXPECT_TRUE (e.fxNames[0].selected);

    // The second press finds page 1 already open and must leave it open, where a second click on a
    // name would close it.
    for (int press = 0; press < 2; ++press)
    {
        e.pressOpens[1].onPress();
        EXPECT_EQ (e.fxPage, 1) << "press " << press;
        EXPECT_EQ (e.fxDrawer.page, 1);
        EXPECT_TRUE (e.fxNames[1].selected);
        EXPECT_FALSE (e.fxNames[0].selected);
    }
}

TEST_F (EditorMaster, OutputLabelShowsWholeDecibelsWhileDraggedAndMasterAtRest)
{
    auto& e = editor();
    EXPECT_EQ (e.outputLabel.getText(), "MASTER");
    EXPECT_EQ (e.outputLabel.findColour (juce::Label::textColourId), juce::Colour (0xd1dddddd));
    e.outputKnob.onDragStart();
    const std::pair<double, const char*> cases[] = { { 2.6, "+3" }, { 0.4, "0" }, { -60.0, "-60" }, { -12.0, "-12" } };
    for (const auto& [db, text] : cases)
    {
        // The synchronous notification updates the label before setValue() returns. Decibels are
        // rounded to whole numbers with a plus above zero: 2.6 reads +3, while 0.4 reads 0 without
        // a sign.
        e.outputKnob.setValue (db, juce::sendNotificationSync);
        EXPECT_EQ (e.outputLabel.getText(), text) << db;
    }
    EXPECT_EQ (e.outputLabel.findColour (juce::Label::textColourId), juce::Colour (0xffedddbc));
    // -12 is the last value of the table above, so this check depends on the order of the cases.
    EXPECT_FLOAT_EQ (paramValue ("masterVolume"), -12.0f) << "the knob is the master volume";
    e.outputKnob.onDragEnd();
    EXPECT_EQ (e.outputLabel.getText(), "MASTER");
    e.outputKnob.setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (e.outputLabel.getText(), "MASTER") << "a change from elsewhere leaves it resting";
}

TEST_F (EditorMaster, FeedbackShownIsTheStepsLockElseTheSetting)
{
    auto& e = editor();
    setParam ("masterFdbk", 0.3f);
    EXPECT_NEAR (e.masterBox.getFeedback(), 0.3f, 1e-6f) << "stopped, no focused step";
    e.onSelectionChanged (1u << 6, 6);
    EXPECT_NEAR (e.masterBox.getFeedback(), 0.3f, 1e-6f) << "a focused step without a lock";
    // Stored without telling the editor: getFeedback() has to pick up the focused step's lock when
    // it is asked.
    processor->pattern.plFdbk[6] = 0.75f;
    EXPECT_NEAR (e.masterBox.getFeedback(), 0.75f, 1e-6f);
}

TEST_F (EditorMaster, CompressorReductionLightsTheMeterOnTheNextFrame)
{
    auto& e = editor();
    stopSlotWorkers();
    kelvotest::installSound (*processor, 0,
                             kelvotest::makeSound (48000, [] (int i) { return 0.9f * (float) std::sin (i * 0.07); }));
    kelvotest::EngineRig rig (*processor);
    // With the transport stopped, the sound comes from the pad hit below and not from the pattern.
    rig.transport.playing = false;
    rig.prepare (48000.0, 512);
    setParam ("compOn", 1.0f);
    setParam ("comp", 1.0f);
    e.setMode (3);
    window->settle();
    ASSERT_TRUE (e.masterLayer.isVisible());
    EXPECT_EQ (litReductionSquares (e.masterBox), 0);

    // Made after the window has settled, so the repaints of the mode change are not recorded.
    RepaintAreas repaints (e.masterBox);
    processor->mailboxes.padHitTrack.store (0);
    rig.render (12000);
    // A peak of 0.9 is about -0.9 dB, some 29 dB over the threshold. At 4:1 three quarters of that
    // is taken off, about 22 dB, well above the 15 dB at which all nine squares are lit.
    ASSERT_GT (processor->readouts.compReduction.load(), 15.0f) << "a hit near full scale against -30 dB at 4:1";
    window->step();
    EXPECT_TRUE (repaints.touched (kReductionRow));
    EXPECT_EQ (litReductionSquares (e.masterBox), 9);

    // More of the same hit: whatever the reduction does above 15 dB, the squares stay lit and are not repainted.
    repaints.clear();
    // The hit lasts 48000 samples and 14400 have been rendered after this, so it is still
    // sounding.
    rig.render (2400);
    window->step();
    window->step();
    EXPECT_FALSE (repaints.touched (kReductionRow));
    EXPECT_EQ (litReductionSquares (e.masterBox), 9);

    // Silence: the reduction falls away and the squares go out.
    rig.render (3 * 48000);
    window->step();
    EXPECT_TRUE (repaints.touched (kReductionRow));
    EXPECT_EQ (litReductionSquares (e.masterBox), 0);
}
