#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/EditorFixture.h"
#include "support/EngineRig.h"
#include "support/Mouse.h"
#include "support/MouseGestures.h"
#include "support/RepaintProbe.h"

namespace
{
using kelvotest::MouseGestures;

const juce::String kDot = juce::String::fromUTF8 ("\xc2\xb7");
// Prompt is well inside the 15 s the export thread is given to stop, on a loaded machine too: a long export
// takes minutes.
constexpr double kPromptMs = ExportMenu::kStopTimeoutMs / 2.0;

// Points of the card in design units: the middle of each row, a point beside the card and the handle's middle.
const juce::Point<float> kRow[] = { { 470.0f, 72.0f }, { 470.0f, 100.0f }, { 470.0f, 128.0f } };
const juce::Point<float> kBeside { 200.0f, 300.0f };
const juce::Point<float> kHandle { 10.0f, 10.0f };

// One drag out of the window, as the stand-in saw it.
struct DragOut
{
    juce::StringArray paths;
    juce::Component* source = nullptr;
};

// A processor playing the default pattern with sounds on tracks 0, 1 and 3, in loops of a second, and its
// window; the export card is worked with the mouse, its folders go to the sandbox and its drags to a stand-in.
class ExportCard : public kelvotest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        processor->sampleLoader.stopThread (2000);
        for (int t : { 0, 1, 3 })
        {
            kelvotest::installSound (*processor, t, kelvotest::makeBurst (4800, 200.0 * (t + 1)));
            processor->pattern.patternLengths[t].store (8);
        }
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        parent = kelvotest::tempFile ("card-exports");
        parent.deleteRecursively();
        menu().exportParent = parent;
        menu().dragFilesOut = [this] (const juce::StringArray& paths, juce::Component& source) {
            drags.push_back ({ paths, &source });
        };
    }

    ExportMenu& menu() { return editor().exportMenu; }

    void clickHandle() { MouseGestures (editor().exportHandle).click (kHandle); }

    // Runs the message loop until the card holds its files.
    void waitUntilReady (double ms = 20000.0)
    {
        const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
        while (! menu().ready && juce::Time::getMillisecondCounterHiRes() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // Loops of minutes: an export that runs long after it started.
    void makeExportsLong()
    {
        processor->readouts.bpmTimes100.store (2000);
        for (int t : { 0, 1, 3 })
        {
            processor->pattern.patternLengths[t].store (16);
            processor->pattern.cycleFlags[t][0].store (0x801u);
        }
    }

    static juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.getFileName());
        return names;
    }

    juce::File parent;
    std::vector<DragOut> drags;
};
} // namespace

TEST_F (ExportCard, TheHandleOpensTheCardAndItsExportFillsTheRows)
{
    EXPECT_EQ (menu().getBounds(), juce::Rectangle<int> (0, 0, 600, 520));
    EXPECT_FALSE (menu().isVisible());

    clickHandle();
    ASSERT_TRUE (menu().isVisible());
    EXPECT_EQ (menu().card, juce::Rectangle<float> (358.0f, 30.0f, 236.0f, 120.0f));
    EXPECT_EQ (editor().content.getIndexOfChildComponent (&menu()), editor().content.getNumChildComponents() - 1)
        << "the card lies over every control";
    EXPECT_EQ (menu().jobId(), 1);
    EXPECT_FALSE (menu().ready);
    EXPECT_TRUE (menu().exportThread().isThreadRunning());

    const struct
    {
        juce::String title, detail;
    } expected[] = { { "TRACK 1 " + kDot + " KICK", "8 STEPS" },
                     { "MASTER MIX", "8 STEPS" },
                     { "ALL TRACKS", "3 FILES" } };
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_EQ (menu().rows[(size_t) r].title, expected[r].title) << r;
        EXPECT_EQ (menu().rows[(size_t) r].detail, expected[r].detail) << r;
        EXPECT_TRUE (menu().rows[(size_t) r].enabled) << r;
        EXPECT_TRUE (menu().rows[(size_t) r].files.isEmpty()) << r;
    }

    waitUntilReady();
    ASSERT_TRUE (menu().ready);
    EXPECT_EQ (namesOf (menu().rows[0].files), juce::StringArray ({ "Kelvo 01 KICK 120bpm.wav" }));
    EXPECT_EQ (namesOf (menu().rows[1].files), juce::StringArray ({ "Kelvo MASTER 120bpm.wav" }));
    EXPECT_EQ (namesOf (menu().rows[2].files),
               juce::StringArray (
                   { "Kelvo 01 KICK 120bpm.wav", "Kelvo 02 SNARE 120bpm.wav", "Kelvo 03 CLOSED HH 120bpm.wav" }));
    for (const auto& row : menu().rows)
        for (const auto& f : row.files)
        {
            EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();
            EXPECT_TRUE (f.getParentDirectory().getFileName().startsWith ("Kelvo Export ")) << f.getFullPathName();
            EXPECT_EQ (f.getParentDirectory().getParentDirectory(), parent);
        }
    EXPECT_EQ (menu().rows[0].files[0], menu().rows[2].files[0]) << "the selected track's loop is written once";
}

TEST_F (ExportCard, DraggingAReadyRowHandsExactlyItsFilesToTheHost)
{
    MouseGestures m (menu());
    clickHandle();

    // Before the files are there a row cannot be dragged.
    m.press (kRow[1]);
    m.drag (kRow[1] + juce::Point<float> (20.0f, 0.0f));
    m.release (kRow[1]);
    EXPECT_TRUE (drags.empty());

    waitUntilReady();
    ASSERT_TRUE (menu().ready);

    for (int r = 0; r < 3; ++r)
    {
        SCOPED_TRACE (r);
        drags.clear();
        m.press (kRow[r]);
        m.drag (kRow[r] + juce::Point<float> (3.0f, 0.0f));
        m.drag (kRow[r] + juce::Point<float> (2.0f, 2.3f)); // 3.05 units: 3 once rounded
        EXPECT_TRUE (drags.empty()) << "three units or less is still a press";
        m.drag (kRow[r] + juce::Point<float> (2.5f, 2.5f)); // 3.5: 4 once rounded
        ASSERT_EQ (drags.size(), 1u);
        juce::StringArray expected;
        for (const auto& f : menu().rows[(size_t) r].files)
            expected.add (f.getFullPathName());
        EXPECT_EQ (drags[0].paths, expected);
        EXPECT_EQ (drags[0].source, &menu());
        m.drag (kRow[r] + juce::Point<float> (40.0f, 10.0f));
        EXPECT_EQ (drags.size(), 1u) << "one drag per press";
        m.release (kRow[r] + juce::Point<float> (40.0f, 10.0f));
        EXPECT_TRUE (menu().isVisible());
    }

    // A press on the caption or between the rows' ends drags nothing.
    drags.clear();
    for (const auto at :
         { juce::Point<float> (470.0f, 40.0f), juce::Point<float> (360.0f, 72.0f), juce::Point<float> (591.0f, 72.0f) })
    {
        m.press (at);
        m.drag (at + juce::Point<float> (0.0f, 30.0f));
        m.release (at + juce::Point<float> (0.0f, 30.0f));
    }
    EXPECT_TRUE (drags.empty());
    EXPECT_TRUE (menu().isVisible());
}

TEST_F (ExportCard, RowsWithoutFilesCannotBeDragged)
{
    // Nothing plays: the selected clap is still written, the mix and all-tracks rows stay shut.
    for (int t : { 0, 1, 3 })
        processor->pattern.activeMask[t].store (0);
    setParam ("instrumentType", 4.0f);
    clickHandle();
    EXPECT_EQ (menu().rows[0].detail, "NO SAMPLE");
    EXPECT_EQ (menu().rows[1].detail, "NOTHING PLAYS");
    EXPECT_EQ (menu().rows[2].detail, "0 FILES");
    for (const auto& row : menu().rows)
        EXPECT_FALSE (row.enabled);
    waitUntilReady();
    ASSERT_TRUE (menu().ready);
    EXPECT_EQ (namesOf (menu().rows[0].files), juce::StringArray ({ "Kelvo 05 CLAP 120bpm.wav" }));

    MouseGestures m (menu());
    for (const auto at : kRow)
    {
        m.press (at);
        m.drag (at + juce::Point<float> (30.0f, 0.0f));
        m.release (at + juce::Point<float> (30.0f, 0.0f));
    }
    EXPECT_TRUE (drags.empty()) << "a disabled row is never dragged, even with a file";

    // An enabled row whose file could not be written has nothing to hand over.
    menu().rows[1].enabled = true;
    menu().rows[1].files.clear();
    m.press (kRow[1]);
    m.drag (kRow[1] + juce::Point<float> (30.0f, 0.0f));
    EXPECT_TRUE (drags.empty());
}

TEST_F (ExportCard, HoverFollowsThePointerAndTheCardClosesAsAPopupDoes)
{
    MouseGestures m (menu());
    clickHandle();
    kelvotest::RepaintProbe probe (menu());

    m.move (kRow[2]);
    EXPECT_EQ (menu().hoverRow, 2);
    EXPECT_EQ (probe.count(), 1);
    m.move (kRow[2] + juce::Point<float> (5.0f, 0.0f));
    EXPECT_EQ (probe.count(), 1) << "no repaint while the row stays";
    m.move ({ 470.0f, 40.0f });
    EXPECT_EQ (menu().hoverRow, -1);
    m.move (kRow[0]);
    menu().mouseExit (kelvotest::mouseAt (menu(), { 700.0f, 72.0f }));
    EXPECT_EQ (menu().hoverRow, -1);

    // Escape closes the card, unless a modifier key is held.
    EXPECT_FALSE (menu().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (menu().keyPressed (juce::KeyPress ('e')));
    EXPECT_TRUE (menu().isVisible());
    EXPECT_TRUE (menu().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (menu().isVisible());

    // A press on the card keeps it; one beside it closes it.
    clickHandle();
    m.click ({ 470.0f, 40.0f });
    EXPECT_TRUE (menu().isVisible());
    m.click (kBeside);
    EXPECT_FALSE (menu().isVisible());

    // The handle opens and closes it.
    clickHandle();
    EXPECT_TRUE (menu().isVisible());
    clickHandle();
    EXPECT_FALSE (menu().isVisible());
    EXPECT_EQ (menu().jobId(), 3) << "every opening is an export of its own, a closing none";
}

TEST_F (ExportCard, ClosingTheCardLetsTheExportRunAndReopeningStartsAFreshOne)
{
    makeExportsLong();
    clickHandle();
    clickHandle();
    EXPECT_FALSE (menu().isVisible());
    EXPECT_TRUE (menu().exportThread().isThreadRunning()) << "closed, the export goes on";

    // Shorter loops now: the reopened card stops the long export at once and its result alone arrives.
    processor->readouts.bpmTimes100.store (12000);
    for (int t : { 0, 1, 3 })
        processor->pattern.cycleFlags[t][0].store (0);
    const auto began = juce::Time::getMillisecondCounterHiRes();
    clickHandle();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - began, kPromptMs)
        << "the long export stopped within a render block";
    EXPECT_EQ (menu().jobId(), 2);
    EXPECT_EQ (menu().rows[1].detail, "16 STEPS");
    waitUntilReady();
    ASSERT_TRUE (menu().ready);
    EXPECT_EQ (namesOf (menu().rows[1].files), juce::StringArray ({ "Kelvo MASTER 120bpm.wav" }));
    EXPECT_EQ (parent.getNumberOfChildFiles (juce::File::findDirectories), 2) << "the stopped export's folder stays";
    EXPECT_EQ (parent.findChildFiles (juce::File::findFiles, true, "*.wav").size(), 4)
        << "the new export's three tracks and its mix, none of the stopped one's";
}

TEST_F (ExportCard, ClosingTheWindowDuringAnExportDoesNotHoldTheMessageThread)
{
    makeExportsLong();
    clickHandle();
    juce::Thread::sleep (50);
    ASSERT_TRUE (menu().exportThread().isThreadRunning());
    const auto began = juce::Time::getMillisecondCounterHiRes();
    window.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - began, kPromptMs);
    EXPECT_TRUE (parent.findChildFiles (juce::File::findFiles, true, "*.wav").isEmpty())
        << "stopped inside its first loop, not after it";
    // A result on its way finds no card and is dropped.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST_F (ExportCard, TheCardAndTheHandleAreDrawnAsTheyStand)
{
    // The window at 800 pixels: design units times 4/3.
    const auto pixel = [] (float x, float y)
    { return juce::Point<int> (juce::roundToInt (x * 4.0f / 3.0f), juce::roundToInt (y * 4.0f / 3.0f)); };
    const auto colourAt = [] (const juce::Image& image, juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };
    window->settle (2);
    const auto closed = window->paint();

    clickHandle();
    const auto rendering = window->paint();
    kelvotest::writeSnapshot (rendering, "export-card-rendering.png");
    waitUntilReady();
    ASSERT_TRUE (menu().ready);
    MouseGestures (menu()).move (kRow[1]);
    const auto ready = window->paint();
    kelvotest::writeSnapshot (ready, "export-card-ready.png");

    // The card's dark face where the window showed the header before.
    const auto face = pixel (364.0f, 145.0f);
    EXPECT_EQ (colourAt (ready, face), juce::Colour (0xff151515));
    EXPECT_NE (colourAt (closed, face), juce::Colour (0xff151515));

    // The grips of the three rows appear once the files are there, the hovered one brighter.
    const auto gripBrightness = [&] (const juce::Image& image, int row)
    {
        float most = 0.0f;
        const float right = 358.0f + 4.0f + 228.0f, top = 30.0f + 28.0f + 28.0f * (float) row;
        for (const float dx : { 17.0f, 13.0f })
            for (const float dy : { 9.0f, 13.0f, 17.0f })
                most = std::max (most, colourAt (image, pixel (right - dx + 1.0f, top + dy + 1.0f)).getBrightness());
        return most;
    };
    for (int r = 0; r < 3; ++r)
        EXPECT_LT (gripBrightness (rendering, r), 0.1f) << "no grip while rendering, row " << r;
    EXPECT_GT (gripBrightness (ready, 0), 0.3f);
    EXPECT_GT (gripBrightness (ready, 1), gripBrightness (ready, 0) + 0.3f) << "the hovered row's grip";

    // The handle's arrow shaft turns from grey to teal as the pointer's hover eases in.
    const auto shaft = [&] (const juce::Image& image)
    {
        // The shaft's middle, (15.5, 8.5) of the glyph's 24 units in the 20-unit handle at (574, 6).
        const float s = 17.0f / 24.0f;
        return colourAt (image, pixel (574.0f + 1.5f + 15.5f * s, 6.0f + 1.5f + 8.5f * s));
    };
    EXPECT_LT (shaft (closed).getSaturation(), 0.2f);
    EXPECT_GT (shaft (closed).getBrightness(), 0.4f);
    editor().exportHandle.getProperties().set ("hover", 1.0);
    const auto lit = shaft (window->paint());
    EXPECT_GT (lit.getSaturation(), 0.4f);
    EXPECT_GT (lit.getBlue(), lit.getRed());
}
