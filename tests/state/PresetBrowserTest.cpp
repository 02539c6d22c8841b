/*
 * Drives the preset browser without any window: menu rows are read as data, picks are made by id,
 * and the file dialog, folder view and editor width are replaced by callbacks. Real preset files
 * are written to the presets folder, and the outcome is read from the browser's name and label,
 * the processor's state and the files. The current name lives in two places, the browser and the
 * state property currentPresetName, so after a change to the state alone the tests call
 * readNameFromState. Row ids follow the list made when the menu was opened, while actions have
 * fixed ids from 1000 upwards.
 */
#include <gtest/gtest.h>
#include <map>

#include "platform/RelaxedOrder.h"
#include "state/PresetBrowser.h"
#include "state/PresetFiles.h"
#include "state/StateFixture.h"

namespace
{
// Every root attribute and every parameter of a state as text, whatever their order in the tree.
std::map<juce::String, juce::String> flatten (const juce::ValueTree& state)
{
    // Attributes get a leading "@" and parameters their type and id, so the two kinds cannot share
    // a key. The map sorts by key, which is what makes two trees of different order comparable.
    std::map<juce::String, juce::String> items;
    for (int i = 0; i < state.getNumProperties(); ++i)
        items["@" + state.getPropertyName (i).toString()] = state.getProperty (state.getPropertyName (i)).toString();
    for (const auto& child : state)
        items[child.getType().toString() + " " + child.getProperty ("id").toString()] =
            child.getProperty ("value").toString();
    return items;
}

// The first pass finds keys that b lacks or holds with another value, the second those that a
// lacks, so each difference is listed once. An empty result means equal, and a line such as
// "@patLen0: 5 / (none)" shows the side that is missing.
juce::String differences (const std::map<juce::String, juce::String>& a, const std::map<juce::String, juce::String>& b)
{
    juce::String out;
    for (const auto& [key, value] : a)
        if (b.count (key) == 0 || b.at (key) != value)
            out << key << ": " << value << " / " << (b.count (key) ? b.at (key) : juce::String ("(none)")) << "\n";
    for (const auto& [key, value] : b)
        if (a.count (key) == 0)
            out << key << ": (none) / " << value << "\n";
    return out;
}

class PresetBrowserTest : public kelvotest::ProcessorTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because it provides the processor the browser is built on.
        ProcessorTest::SetUp();
        folder = PresetFiles::folder();
        browser = std::make_unique<PresetBrowser> (*processor);
        browser->noteUserInput = [this] { ++userInputs; };
        browser->onPresetLoaded = [this] { ++loads; };
    }

    void TearDown() override
    {
        // The browser works on the processor, so it has to go before the base class takes that
        // down.
        browser.reset();
        ProcessorTest::TearDown();
    }

    // A preset holding the current state with one parameter changed, written beside the others.
    juce::File writePreset (const juce::String& name, float level2 = -4.0f)
    {
        auto state = processor->getCompleteState();
        state.getChildWithProperty ("id", "level2").setProperty ("value", level2, nullptr);
        const auto file = folder.getChildFile (name + ".kelvo");
        // A check that does not stop the test, since ASSERT macros work only in functions that
        // return void.
        EXPECT_TRUE (PresetFiles::write (state, file).wasOk());
        return file;
    }

    // Imitates a state that arrives with a name in it: the property changes behind the browser's
    // back, and the browser then has to read it again.
    void useName (const juce::String& name)
    {
        processor->setStateProperty ("currentPresetName", name);
        browser->readNameFromState();
    }

    // Turns rows into one comparable line of text, id and marks: "B|2|ticked" is an enabled,
    // ticked row with id 2, and a separator comes out as "|0".
    juce::String texts (const std::vector<PresetBrowser::Row>& rows)
    {
        juce::StringArray out;
        for (const auto& r : rows)
            out.add (r.text + "|" + juce::String (r.id) + (r.ticked ? "|ticked" : "") + (r.enabled ? "" : "|disabled"));
        return out.joinIntoString (", ");
    }

    juce::File folder;
    std::unique_ptr<PresetBrowser> browser;
    int userInputs = 0, loads = 0;
};

// The ellipsis is made from its code point, so the text does not depend on the encoding of the
// source.
const juce::String kSaveAsNew = juce::String ("SAVE AS NEW") + juce::String::charToString ((juce::juce_wchar) 0x2026);
} // namespace

TEST_F (PresetBrowserTest, EmptyFolderOffersThePlaceholderAndTheActions)
{
    // The placeholder is disabled and has the id -1, so it cannot be mistaken for a file row. With
    // no current preset the overwrite action is left out.
    const auto rows = browser->openMenu();
    EXPECT_EQ (texts (rows.items), "(no presets saved)|-1|disabled");
    EXPECT_EQ (texts (rows.actions), kSaveAsNew + "|1001, |0, INIT (RESET TO DEFAULT)|1002, OPEN PRESETS FOLDER|1003");
    EXPECT_EQ (browser->getLabel(), "DEFAULT");
}

TEST_F (PresetBrowserTest, RowsTickTheCurrentPresetAndOfferItsOverwrite)
{
    // Created out of order and in mixed case: the rows must come out sorted without regard to case
    // and be shown in capitals.
    for (const char* name : { "b", "A", "c" })
        writePreset (name);
    // Makes "../x" lead to a file that exists, so the missing overwrite row in that case comes
    // from the name being rejected and not from a failed lookup.
    PresetFiles::folder().getParentDirectory().getChildFile ("x.kelvo").replaceWithText ("<Parameters/>");

    const struct
    {
        const char* current;
        const char* items;
        const char* firstAction;
    } cases[] = {
        { "b", "A|1, B|2|ticked, C|3", "SAVE (OVERWRITE \"B\")|1000" },
        { "B", "A|1, B|2, C|3", nullptr }, // the tick and the file lookup are case-sensitive
        { "gone", "A|1, B|2, C|3", nullptr },
        { "", "A|1, B|2, C|3", nullptr },
        { "../x", "A|1, B|2, C|3", nullptr }, // a state's name that would leave the folder
    };
    for (const auto& c : cases)
    {
        useName (c.current);
        const auto rows = browser->openMenu();
        EXPECT_EQ (texts (rows.items), c.items) << c.current;
        const auto actions = texts (rows.actions);
        // The overwrite row comes before the fixed actions and is expected only when the current
        // name belongs to a listed file.
        const auto expected = (c.firstAction != nullptr ? juce::String (c.firstAction) + ", " : juce::String()) +
                              kSaveAsNew + "|1001, |0, INIT (RESET TO DEFAULT)|1002, OPEN PRESETS FOLDER|1003";
        EXPECT_EQ (actions, expected) << c.current;
    }
}

TEST_F (PresetBrowserTest, PickLoadsTheFileListedWhenTheMenuOpened)
{
    writePreset ("Beta", -12.0f);
    // Gives Beta the id 1. A pick that listed the folder afresh would find Alpha under that id and
    // load -20 instead of -12.
    browser->openMenu();
    writePreset ("Alpha", -20.0f); // sorts first, but only in the next menu

    ASSERT_TRUE (browser->pick (1).wasOk());
    EXPECT_EQ (browser->getCurrentPresetName(), "Beta");
    EXPECT_EQ (browser->getLabel(), "BETA");
    EXPECT_EQ (processor->getStateProperty ("currentPresetName").toString(), "Beta");
    EXPECT_FLOAT_EQ (paramValue ("level2"), -12.0f);
    EXPECT_EQ (userInputs, 1);
    EXPECT_EQ (loads, 1);

    const auto before = kelvotest::completeStateText (*processor);
    // 2 is one past the single listed file, 0 is the separator, -1 the placeholder, and 999 and
    // 1004 lie just outside the action ids. They count as success, so no error would be shown for
    // them.
    for (const int id : { 2, 0, -1, 999, 1004 })
        EXPECT_TRUE (browser->pick (id).wasOk()) << id;
    EXPECT_EQ (kelvotest::completeStateText (*processor), before) << "ids that name nothing do nothing";
}

TEST_F (PresetBrowserTest, SaveAsWritesTheChosenFileWithThePresetExtension)
{
    juce::File offered, chosen;
    // Answers at once with whatever chosen holds at that moment, so chosen must be set before each
    // prompt. An empty File stands for a cancelled dialog.
    browser->chooseSaveFile = [&] (const juce::File& start, std::function<void (const juce::File&)> done)
    {
        offered = start;
        done (chosen);
    };

    chosen = juce::File();
    ASSERT_TRUE (browser->pick (PresetBrowser::kSaveAsNewId).wasOk());
    EXPECT_EQ (offered, folder.getChildFile ("My Preset.kelvo"));
    EXPECT_TRUE (PresetFiles::list (folder).isEmpty()) << "cancelled";
    EXPECT_EQ (browser->getLabel(), "DEFAULT");

    // A foreign extension is replaced and, further down, a missing one is added: both "Beat.txt"
    // and "Second" end in .kelvo.
    chosen = folder.getChildFile ("Beat.txt");
    browser->promptSaveAs();
    const auto saved = folder.getChildFile ("Beat.kelvo");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Beat.txt").exists());
    EXPECT_EQ (browser->getCurrentPresetName(), "Beat");
    EXPECT_EQ (browser->getLabel(), "BEAT");
    EXPECT_EQ (processor->getStateProperty ("currentPresetName").toString(), "Beat");

    chosen = folder.getChildFile ("Second");
    browser->promptSaveAs();
    EXPECT_EQ (offered, saved) << "the dialog starts at the current preset";
    // The file is written before the new name goes into the state, so Second.kelvo still contains
    // "Beat".
    const auto second = juce::parseXML (folder.getChildFile ("Second.kelvo"));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getStringAttribute ("currentPresetName"), "Beat") << "the file carries the name it replaced";
}

TEST_F (PresetBrowserTest, DialogCompletingAfterTheEditorWentSavesNothing)
{
    std::function<void (const juce::File&)> pending;
    // Keeps the callback instead of calling it, as a dialog that stays open would.
    browser->chooseSaveFile = [&] (const juce::File&, std::function<void (const juce::File&)> done) { pending = done; };
    browser->promptSaveAs();
    browser.reset();
    // Calling an empty function would throw, so the test stops here if the browser never handed
    // one over.
    ASSERT_TRUE (pending != nullptr);
    // The browser is gone by now, so the callback must notice that without touching it and write
    // no file.
    pending (folder.getChildFile ("Late.kelvo"));
    EXPECT_FALSE (folder.getChildFile ("Late.kelvo").exists());
}

TEST_F (PresetBrowserTest, SavedPresetLoadsIntoAFreshProcessorAsAnEqualState)
{
    kelvotest::configureEverything (*processor);
    useName ("Old");
    const auto file = folder.getChildFile ("Full.kelvo");
    ASSERT_TRUE (browser->savePresetFile (file).wasOk());
    // Taken after the save, which has already changed the name in the state from Old to Full.
    // Loading Full.kelvo sets the same name in the fresh processor, so the two states can match
    // completely.
    const auto source = flatten (processor->getCompleteState());

    const auto text = file.loadFileAsString();
    // Preset files have a blank line after the declaration and CRLF line ends, unlike the
    // single-line text in a host's block.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Parameters"));
    EXPECT_TRUE (text.contains ("currentPresetName=\"Old\""));

    KelvoProcessor fresh;
    PresetBrowser freshBrowser (fresh);
    ASSERT_TRUE (freshBrowser.loadPresetFile (file).wasOk());
    EXPECT_EQ (freshBrowser.getLabel(), "FULL");
    EXPECT_EQ (differences (source, flatten (fresh.getCompleteState())), "");
    kelvotest::expectEngineRecordsSound (fresh);
}

TEST_F (PresetBrowserTest, RefusesForeignAndUnreadableFilesWithNothingLost)
{
    writePreset ("Start", -9.0f);
    // A loaded preset gives the refusals a name, a label and a state that could be lost.
    ASSERT_TRUE (browser->loadPresetFile (folder.getChildFile ("Start.kelvo")).wasOk());
    folder.getChildFile ("Words.kelvo").replaceWithText ("plain words");
    folder.getChildFile ("Settings.kelvo").replaceWithText ("<?xml version=\"1.0\"?>\r\n<KelvoSettings level2=\"1\"/>");
    // A block in the host's layout is no preset file either. The size is given because the zero
    // bytes would end a C string early: 4 for the magic, 4 for the length, 4 for the text and 1
    // for the closing 0 make 13.
    folder.getChildFile ("Binary.kelvo").replaceWithData ("VC2!\x05\0\0\0<a/>", 13);

    const auto before = kelvotest::completeStateText (*processor);
    // The load of Start has already raised both counters, so the refusals are measured against
    // these values and not against 0.
    const int inputs = userInputs, loaded = loads;
    for (const char* name : { "Words", "Settings", "Binary", "Missing" })
    {
        const auto result = browser->loadPresetFile (folder.getChildFile (juce::String (name) + ".kelvo"));
        EXPECT_TRUE (result.failed()) << name;
        // The message has to fit on one line, even where it reports on a file's content.
        EXPECT_FALSE (result.getErrorMessage().containsChar ('\n')) << name;
        EXPECT_EQ (kelvotest::completeStateText (*processor), before) << name;
        EXPECT_EQ (browser->getCurrentPresetName(), "Start") << name;
        EXPECT_EQ (browser->getLabel(), "START") << name;
    }
    EXPECT_EQ (userInputs, inputs) << "a refused file is no user edit";
    EXPECT_EQ (loads, loaded);
}

TEST_F (PresetBrowserTest, NameFromAStateThatLeavesTheFolderIsNeverWritten)
{
    const auto outside = folder.getParentDirectory().getChildFile ("x.kelvo");
    // An existing file at the place "../x" points to: both a write there and an overwrite would
    // change its text.
    outside.replaceWithText ("kept");
    useName ("../x");

    // Picked without the menu having offered it, so the action itself must check the name and not
    // rely on the row being absent.
    EXPECT_TRUE (browser->pick (PresetBrowser::kOverwriteId).failed());
    EXPECT_EQ (outside.loadFileAsString(), "kept");

    juce::File offered;
    browser->chooseSaveFile = [&] (const juce::File& start, std::function<void (const juce::File&)>)
    { offered = start; };
    browser->promptSaveAs();
    // The dialog starts at the default name inside the folder. The unusable name stays current,
    // since nothing was saved in its place.
    EXPECT_EQ (offered, folder.getChildFile ("My Preset.kelvo"));
    EXPECT_EQ (browser->getCurrentPresetName(), "../x");
}

TEST_F (PresetBrowserTest, FailedSaveKeepsTheCurrentName)
{
    useName ("Old");
    // A plain file where a folder is needed makes the write fail, whatever rights the user has.
    const auto blocker = folder.getChildFile ("blocker");
    blocker.replaceWithText ("a file, not a folder");
    EXPECT_TRUE (browser->savePresetFile (blocker.getChildFile ("New.kelvo")).failed());
    EXPECT_EQ (browser->getCurrentPresetName(), "Old");
    EXPECT_EQ (browser->getLabel(), "OLD");
    EXPECT_EQ (processor->getStateProperty ("currentPresetName").toString(), "Old");
}

TEST_F (PresetBrowserTest, OverwriteRewritesTheCurrentPreset)
{
    writePreset ("Groove", -9.0f);
    ASSERT_TRUE (browser->loadPresetFile (folder.getChildFile ("Groove.kelvo")).wasOk());
    // Changes the parameter after loading, so the file still holds -9 until the overwrite takes
    // place.
    setParam ("level2", -30.0f);
    const auto rows = browser->openMenu();
    ASSERT_EQ (rows.actions.front().id, PresetBrowser::kOverwriteId);
    ASSERT_TRUE (browser->pick (PresetBrowser::kOverwriteId).wasOk());

    // Reads the file back through a second processor, because the first one has -30 in memory
    // whether or not it was written.
    KelvoProcessor fresh;
    PresetBrowser freshBrowser (fresh);
    ASSERT_TRUE (freshBrowser.loadPresetFile (folder.getChildFile ("Groove.kelvo")).wasOk());
    EXPECT_FLOAT_EQ (fresh.parameters.getRawParameterValue ("level2")->load(), -30.0f);
}

TEST_F (PresetBrowserTest, ArrowsStepThroughTheFolderAndWrapAround)
{
    // The order is A, b, c without regard to case. From c one step forward wraps to A, and from A
    // one step back wraps to c. A name that is not in the list enters at the end the arrow comes
    // from: forward gives A, backward gives c.
    const struct
    {
        const char* current;
        int direction;
        const char* loaded;
    } cases[] = {
        { "A", 1, "b" },     { "b", 1, "c" },    { "c", 1, "A" }, { "A", -1, "c" }, { "b", -1, "A" },
        { "gone", -1, "c" }, { "gone", 1, "A" }, { "", -1, "c" }, { "", 1, "A" },
    };

    useName ("A");
    EXPECT_TRUE (browser->cyclePreset (1).wasOk());
    EXPECT_EQ (loads, 0) << "no presets: the arrows do nothing";

    for (const char* name : { "c", "A", "b" })
        writePreset (name);
    for (const auto& c : cases)
    {
        // Each step loads a preset and so changes the current name; it is set again for the next
        // case.
        useName (c.current);
        ASSERT_TRUE (browser->cyclePreset (c.direction).wasOk());
        EXPECT_EQ (browser->getCurrentPresetName(), c.loaded) << c.current << " " << c.direction;
    }
}

TEST_F (PresetBrowserTest, InitResetsEverythingButTheWidth)
{
    // Moves the state away from its defaults, for instance level3 to -20, and loading Kit adds a
    // current name, so the reset has something to undo.
    kelvotest::configureEverything (*processor);
    writePreset ("Kit");
    ASSERT_TRUE (browser->loadPresetFile (folder.getChildFile ("Kit.kelvo")).wasOk());
    int inits = 0;
    // The width is asked of the editor and kept through the reset: 640 must be in the state
    // afterwards although the rest is back at its defaults.
    browser->editorWidth = [] { return 640; };
    browser->onInit = [&] { ++inits; };

    ASSERT_TRUE (browser->pick (PresetBrowser::kInitId).wasOk());
    EXPECT_EQ (inits, 1);
    EXPECT_EQ (browser->getLabel(), "DEFAULT");
    EXPECT_EQ (browser->getCurrentPresetName(), "");
    // The property is removed, not set to an empty text; the browser itself reports an empty name.
    EXPECT_TRUE (processor->getStateProperty ("currentPresetName").isVoid());
    EXPECT_EQ ((int) processor->getStateProperty ("editorWidth"), 640);
    EXPECT_FLOAT_EQ (paramValue ("level3"), -4.0f);
    EXPECT_FLOAT_EQ (paramValue ("masterVolume"), 0.0f);
    EXPECT_EQ (processor->getInstrumentType(), 0);
    for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
    {
        EXPECT_EQ (processor->pattern.activeMask[t].load (relaxed), PatternModel::kDefaultPattern[t]) << t;
        // A step without a pitch of its own holds NaN, which has to be tested with isnan because
        // it compares unequal even to itself.
        EXPECT_TRUE (std::isnan (processor->pattern.plPitch[t][0].load (relaxed))) << t;
    }
    EXPECT_TRUE (processor->slots.getSlotRef (5).isEmpty());
    // With the name gone, the menu no longer offers to overwrite, although Kit.kelvo is still in
    // the folder.
    EXPECT_NE (browser->openMenu().actions.front().id, PresetBrowser::kOverwriteId);
}

TEST_F (PresetBrowserTest, OpenFolderShowsThePresetsFolder)
{
    juce::File shown;
    browser->showFolder = [&] (const juce::File& f) { shown = f; };
    // Picking the action must create the folder again before showing it, as the last check
    // confirms.
    folder.deleteRecursively();
    ASSERT_TRUE (browser->pick (PresetBrowser::kOpenFolderId).wasOk());
    EXPECT_EQ (shown, folder);
    EXPECT_TRUE (folder.isDirectory()) << "created first";
}

TEST_F (PresetBrowserTest, UndoAfterALoadBringsBackTheStateAndTheName)
{
    // Leaves two files that differ in name and in level2, so the undo can be checked on both the
    // sound and the name.
    setParam ("level2", -10.0f);
    ASSERT_TRUE (browser->savePresetFile (folder.getChildFile ("First.kelvo")).wasOk());
    setParam ("level2", -20.0f);
    ASSERT_TRUE (browser->savePresetFile (folder.getChildFile ("Second.kelvo")).wasOk());
    processor->undoWatch (true); // the baseline: "Second" as it stands

    ASSERT_TRUE (browser->loadPresetFile (folder.getChildFile ("First.kelvo")).wasOk());
    EXPECT_FLOAT_EQ (paramValue ("level2"), -10.0f);

    EXPECT_GE (processor->performUndo(), 0);
    // Undo brings back the state with its name property, but the browser holds its own copy and
    // shows the old label until it reads the state again.
    browser->readNameFromState();
    EXPECT_FLOAT_EQ (paramValue ("level2"), -20.0f);
    EXPECT_EQ (browser->getCurrentPresetName(), "Second");
    EXPECT_EQ (browser->getLabel(), "SECOND");
}

TEST_F (PresetBrowserTest, SavingUnderANewNameIsAnUndoStepOverwritingIsNot)
{
    processor->undoWatch (true);
    ASSERT_TRUE (browser->savePresetFile (folder.getChildFile ("Mine.kelvo")).wasOk());
    // The watch runs twice after the save, and the two runs together must record exactly one step:
    // the name has changed and the sound has not.
    processor->undoWatch (true);
    processor->undoWatch (true);
    ASSERT_EQ (processor->undo.undoSteps.size(), 1u);

    browser->openMenu();
    // Overwriting leaves the name at Mine, so the state is as it was and the number of steps must
    // stay at 1.
    ASSERT_TRUE (browser->pick (PresetBrowser::kOverwriteId).wasOk());
    processor->undoWatch (true);
    processor->undoWatch (true);
    EXPECT_EQ (processor->undo.undoSteps.size(), 1u);

    processor->performUndo();
    browser->readNameFromState();
    // Undoing the one step goes back to before the save, when there was no name.
    EXPECT_EQ (browser->getLabel(), "DEFAULT");
}
