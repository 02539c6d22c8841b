#include <gtest/gtest.h>
#include <cmath>

#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"

namespace
{
class EditorMaster : public kelvotest::EditorTest
{
};
} // namespace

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
        e.outputKnob.setValue (db, juce::sendNotificationSync);
        EXPECT_EQ (e.outputLabel.getText(), text) << db;
    }
    EXPECT_EQ (e.outputLabel.findColour (juce::Label::textColourId), juce::Colour (0xffedddbc));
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
    processor->pattern.plFdbk[6] = 0.75f;
    EXPECT_NEAR (e.masterBox.getFeedback(), 0.75f, 1e-6f);
}
