#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>

#include "processor/PluginProcessor.h"
#include "support/BuildPaths.h"
#include "support/EditorFixture.h"
#include "support/MouseGestures.h"

// The window as a whole: every callback a view declares is installed by the editor, and the views that no other
// test drives through their own mouse handlers reach the editor when pressed.

using kelvotest::MouseGestures;

namespace
{
using EditorWholeWindow = kelvotest::EditorTest;

juce::String sourceText (const juce::String& relativePath)
{
    return kelvotest::sourceFolder().getChildFile (relativePath).loadFileAsString();
}

std::vector<std::string> linesOf (const juce::String& text)
{
    std::vector<std::string> lines;
    for (const auto& line : juce::StringArray::fromLines (text))
        lines.push_back (line.toStdString());
    return lines;
}

// A callback member a view declares: `std::function<...> name;` in the body of its class.
struct Declared
{
    std::string view, member, header;
    bool hasDefault = false; // the declaration gives it a value of its own
};

std::vector<Declared> callbacksDeclaredByViews()
{
    static const std::regex classLine (R"(^(class|struct)\s+(\w+)\b[^;]*$)");
    static const std::regex callbackLine (R"(^\s+std::function<.*>\s+(\w+)\s*(;|=|\{))");
    std::vector<Declared> found;
    const auto ui = kelvotest::sourceFolder().getChildFile ("ui");
    for (const auto& header : ui.findChildFiles (juce::File::findFiles, true, "*.h"))
    {
        if (header.getFileName() == "PluginEditor.h") // the editor's own seams, not a view's
            continue;
        std::string view;
        for (const auto& line : linesOf (header.loadFileAsString()))
        {
            std::smatch m;
            if (std::regex_search (line, m, classLine))
                view = m[2].str();
            else if (std::regex_search (line, m, callbackLine))
                found.push_back (
                    { view, m[1].str(), header.getRelativePathFrom (ui).toStdString(), m[2].str() != ";" });
        }
    }
    return found;
}

// The editor's members by type: `Type a, b;` and `Type a[N];` in the editor's header.
std::map<std::string, std::vector<std::string>> editorMembersByType()
{
    static const std::regex memberLine (R"(^    (\w+)\s+(\w+(\[\w+\])?(\s*,\s*\w+(\[\w+\])?)*)\s*;)");
    static const std::regex name (R"((\w+)(\[\w+\])?)");
    std::map<std::string, std::vector<std::string>> members;
    for (const auto& line : linesOf (sourceText ("ui/PluginEditor.h")))
    {
        std::smatch m;
        if (! std::regex_search (line, m, memberLine))
            continue;
        const std::string names = m[2];
        for (std::sregex_iterator it (names.begin(), names.end(), name), end; it != end; ++it)
            members[m[1].str()].push_back ((*it)[1].str());
    }
    return members;
}

// Every `member.callback` the editor's installation assigns, directly, by index or through a loop over the member.
std::set<std::string> installedCallbacks (const std::string& wiring)
{
    static const std::regex loop (R"(for \(auto& (\w+) : (\w+)\))");
    static const std::regex assignment (R"(\b(\w+)(\[[^\]]*\])?\.(\w+)\s*=[^=])");
    std::map<std::string, std::string> walked; // a loop's variable and the member it walks
    for (std::sregex_iterator it (wiring.begin(), wiring.end(), loop), end; it != end; ++it)
        walked[(*it)[1].str()] = (*it)[2].str();
    std::set<std::string> installed;
    for (std::sregex_iterator it (wiring.begin(), wiring.end(), assignment), end; it != end; ++it)
    {
        const auto found = walked.find ((*it)[1].str());
        installed.insert ((found != walked.end() ? found->second : (*it)[1].str()) + "." + (*it)[3].str());
    }
    return installed;
}

// Whether the view's own sources give the callback a value (a default the editor may keep).
bool setByTheView (const std::string& header, const std::string& callback)
{
    const auto ui = kelvotest::sourceFolder().getChildFile ("ui");
    const auto stem = ui.getChildFile (header).getFileNameWithoutExtension();
    for (const auto& source :
         ui.getChildFile (header).getParentDirectory().findChildFiles (juce::File::findFiles, false, stem + "*.cpp"))
        if (std::regex_search (source.loadFileAsString().toStdString(), std::regex ("\\b" + callback + "\\s*=\\s*\\[")))
            return true;
    return false;
}
} // namespace

TEST (EditorCallbacks, EveryCallbackAViewDeclaresIsInstalledByTheEditorOrHasItsOwn)
{
    const auto declared = callbacksDeclaredByViews();
    const auto members = editorMembersByType();
    const auto installed = installedCallbacks (
        (sourceText ("ui/EditorWiring.cpp") + sourceText ("ui/EditorConstruction.cpp")).toStdString());

    // The walk sees the views' callbacks: a few that are known to exist.
    std::set<std::string> names;
    for (const auto& d : declared)
        names.insert (d.view + "::" + d.member);
    for (const auto* known : { "StepGrid::onStepToggled", "MasterBox::onFeedbackChanged", "FxArrow::onClick",
                               "InstrumentTabs::clock", "SampleEditor::interceptClick" })
        ASSERT_EQ (names.count (known), 1u) << known << " not found: the header walk is broken";

    for (const auto& d : declared)
    {
        if (d.hasDefault || setByTheView (d.header, d.member))
            continue;
        const auto owners = members.find (d.view);
        ASSERT_NE (owners, members.end()) << d.view << " (" << d.header << ") declares " << d.member
                                          << " but the editor holds no such view to install it into";
        for (const auto& owner : owners->second)
            EXPECT_EQ (installed.count (owner + "." + d.member), 1u)
                << owner << "." << d.member << " is never installed";
    }
}

TEST_F (EditorWholeWindow, HeaderTitleBadgeAndAboutCloseAnswerTheirOwnClicks)
{
    auto& e = editor();
    MouseGestures (e.header).click ({ 40.0f, 10.0f });
    EXPECT_TRUE (e.aboutScreen.isVisible()) << "the title opens the about screen";
    const auto close = e.aboutScreen.closeBox().getCentre().toFloat();
    MouseGestures (e.aboutScreen).click (close);
    EXPECT_FALSE (e.aboutScreen.isVisible()) << "its close box closes it";

    MouseGestures (e.badge).click (e.badge.getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE (e.aboutScreen.isVisible()) << "the badge opens it too";
    MouseGestures (e.aboutScreen).click ({ 2.0f, 2.0f });
    EXPECT_FALSE (e.aboutScreen.isVisible()) << "a click beside the card closes it";

    // Away from the title the header drops the step selection like any click on the background.
    e.onSelectionChanged (1u << 3, 3);
    MouseGestures (e.header).click ({ (float) e.header.getWidth() - 20.0f, 10.0f });
    EXPECT_EQ (e.selectedSteps, 0u);
    EXPECT_FALSE (e.aboutScreen.isVisible());
}

TEST_F (EditorWholeWindow, AuditionPadHitsAndReleasesTheSelectedTrack)
{
    auto& e = editor();
    setParam ("instrumentType", 3.0f);
    processor->mailboxes.padHitTrack.store (-1);
    processor->mailboxes.releaseHeld.store (false);
    MouseGestures m (e.auditionPad);
    const auto centre = e.auditionPad.getLocalBounds().getCentre().toFloat();
    m.press (centre);
    EXPECT_EQ (processor->mailboxes.padHitTrack.load(), 3);
    EXPECT_FALSE (processor->mailboxes.releaseHeld.load());
    m.release (centre);
    EXPECT_TRUE (processor->mailboxes.releaseHeld.load());
}

TEST_F (EditorWholeWindow, EnvelopeToggleSwitchesTheSelectedTracksEnvelopes)
{
    auto& e = editor();
    setParam ("instrumentType", 2.0f);
    window->step();
    ASSERT_FALSE (processor->effects.pitchEnv[2].on.load());
    const int version = processor->effects.pitchEnv[2].version.load();
    MouseGestures m (e.envToggle);
    const float y = (float) e.envToggle.getHeight() * 0.5f;
    m.press ({ (float) e.envToggle.getWidth() * 0.75f, y });
    EXPECT_TRUE (processor->effects.pitchEnv[2].on.load()) << "the PITCH half switched on";
    EXPECT_GT (processor->effects.pitchEnv[2].version.load(), version);
    EXPECT_EQ (e.sampleEditor.editEnv, 1) << "and is the one edited";
    EXPECT_FALSE (processor->effects.ampEnv[2].on.load());
}

TEST_F (EditorWholeWindow, UndoButtonRevertsTheNewestStep)
{
    auto& e = editor();
    e.mouseButtonsHeld = [] { return false; };
    for (int tick = 0; tick < 8; ++tick) // the watch takes its baseline
        window->step();
    const float before = paramValue ("level0");
    e.lastUserInputMs = e.nowMs();
    setParam ("level0", -20.0f);
    // The watch sees the change settled, between gestures, and makes it one step.
    for (int tick = 0; tick < 30 && processor->undo.undoSteps.empty(); ++tick)
        window->step();
    ASSERT_FALSE (processor->undo.undoSteps.empty());
    window->step();
    ASSERT_TRUE (e.undoButton.enabled);
    MouseGestures (e.undoButton).click ({ 10.0f, 10.0f });
    EXPECT_FLOAT_EQ (paramValue ("level0"), before);
    EXPECT_TRUE (processor->undo.undoSteps.empty());
}

TEST_F (EditorWholeWindow, SynthesizeWordOpensAndClosesThePage)
{
    auto& e = editor();
    window->settle (4);
    MouseGestures m (e.synthButton);
    m.click ({ 11.0f, 11.0f });
    EXPECT_EQ (e.synthPage.track, processor->getInstrumentType());
    EXPECT_TRUE (e.synthButton.on);
    m.click ({ 11.0f, 11.0f });
    EXPECT_LT (e.synthPage.track, 0);
    EXPECT_FALSE (e.synthButton.on);
}

TEST_F (EditorWholeWindow, MasterBoxStripsSelectAndTheFeedbackCellLocksSelectedSteps)
{
    auto& e = editor();
    e.setMode (3);
    window->settle();
    MouseGestures m (e.masterBox);
    // Slot 1 holds track 3 (the snare, "2"): a press on its strip selects it through the tabs.
    m.click ({ 12.0f + 15.0f + 7.0f, 64.0f });
    EXPECT_EQ (processor->getInstrumentType(), 3);
    EXPECT_LT (paramValue ("mute3"), 0.5f);
    m.click ({ 12.0f + 15.0f + 7.0f, 64.0f });
    EXPECT_GT (paramValue ("mute3"), 0.5f) << "the selected track's strip mutes it";

    // With steps 1 and 5 selected an FDBK drag writes their feedback locks and leaves the setting.
    e.onSelectionChanged ((1u << 0) | (1u << 4), 0);
    const juce::Point<float> cell { e.masterBox.fdbkArea.getCentreX(), e.masterBox.fdbkArea.getCentreY() };
    m.press (cell);
    m.drag (cell.translated (0.0f, -75.0f));
    m.release (cell.translated (0.0f, -75.0f));
    EXPECT_NEAR (processor->pattern.plFdbk[0].load(), 0.5f, 1e-4f);
    EXPECT_NEAR (processor->pattern.plFdbk[4].load(), 0.5f, 1e-4f);
    EXPECT_TRUE (std::isnan (processor->pattern.plFdbk[1].load()));
    EXPECT_EQ (paramValue ("masterFdbk"), 0.0f);
    EXPECT_NEAR (e.masterBox.getFeedback(), 0.5f, 1e-4f) << "the focused step shows its lock";
}
