#include "ui/PluginEditor.h"
#include "samples/SampleBank.h"

// Files dropped on the window: the drag target, the drop onto the selected track and the replace prompt's answer.
// The dropped files are decoded off the message thread, so a drop of long recordings never freezes the window;
// the results load on the message thread.

namespace
{
const char* const kFactoryPrefix = "Factory Sounds/";


// The loop export writes its files into "Kelvo Export ..." folders of the temporary folder: dragging one of them
// back in would only load a render of this very pattern.
bool inExportFolder (const juce::File& file)
{
    const auto parent = file.getParentDirectory();
    return parent.getFileName().startsWith ("Kelvo Export ") &&
           parent.getParentDirectory().getFullPathName().equalsIgnoreCase (
               juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName());
}

bool isImportable (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory() || inExportFolder (file))
        return false;
    const auto name = file.getFileName();
    for (const auto& pattern : juce::StringArray::fromTokens (KelvoEditor::importPatterns(), ";", {}))
        if (name.matchesWildcard (pattern.trim(), true))
            return true;
    return false;
}

bool isImportable (const juce::String& path) { return path.isNotEmpty() && isImportable (juce::File (path)); }
} // namespace

const juce::String& KelvoEditor::importPatterns()
{
    static const juce::String patterns = []
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return formats.getWildcardForAllFormats() + ";*.kvdrum";
    }();
    return patterns;
}

bool KelvoEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isImportable (path))
            return true;
    return false;
}

void KelvoEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    const auto title = slotTitle (selectedTrack());
    if (sampleEditor.dropActive && sampleEditor.dropTitle == title)
        return;
    sampleEditor.dropActive = true;
    sampleEditor.dropTitle = title;
    sampleEditor.repaint();
}

void KelvoEditor::fileDragExit (const juce::StringArray&)
{
    if (! sampleEditor.dropActive && sampleEditor.dropTitle.isEmpty())
        return;
    sampleEditor.dropActive = false;
    sampleEditor.dropTitle.clear();
    sampleEditor.repaint();
}

void KelvoEditor::filesDropped (const juce::StringArray& files, int, int)
{
    lastUserInputMs = nowMs();
    fileDragExit (files);

    auto* k = kelvo();
    const int t = selectedTrack();
    bool anyImportable = false;
    for (const auto& path : files)
        anyImportable = isImportable (path) || anyImportable;
    if (! anyImportable || k == nullptr)
        return;

    SampleRef held;
    if (KelvoProcessor::validTrack (t))
        held = k->slots.getSlotRef (t);
    if (held.isEmpty())
    {
        applyDrop (files);
        return;
    }

    // The track holds a sound: ask before it goes.
    pendingDrop = files;
    if (mode != 0)
    {
        mode = 0;
        modePicker.current = 0;
        modePicker.repaint();
        k->editorMode.store (0);
        layoutMode();
        repaint();
    }
    const auto* resynth = k->parameters.getRawParameterValue ("resynth" + juce::String (t));
    slicePrompt.sliceHint = inSlice (t);
    slicePrompt.detail = resynth != nullptr && resynth->load() > 0.5f
                             ? "THE CURRENT SAMPLE AND ITS RESYNTHESIS WILL BE LOST"
                             : "THE CURRENT SAMPLE WILL BE DISCARDED";
    // A drawer still sliding closed covers the sample area: the animation shows the prompt once it is shut.
    slicePrompt.open (SlicePrompt::replace, t, drawerAmount <= 0.0f);
}

void KelvoEditor::replaceSample (int track)
{
    juce::StringArray files;
    files.swapWith (pendingDrop);
    pendingDrop.clear();
    pendingDrop.minimiseStorageOverheads();
    if (track == selectedTrack())
        applyDrop (files);
}

void KelvoEditor::applyDrop (const juce::StringArray& paths)
{
    juce::Array<juce::File> files;
    for (const auto& path : paths)
        if (isImportable (path))
            files.add (juce::File (path));
    if (files.isEmpty())
        return;

    const int t = selectedTrack();
    const auto decodeAll = [files]
    {
        std::vector<DropDecode> results;
        for (const auto& file : files)
        {
            const auto d = SampleBank::decode (file, -1.0); // the audio itself is read again by the slot loader
            results.push_back ({ file, d.title, d.detail, d.tooLong });
        }
        return results;
    };

    ++filesDecoding;
    juce::Component::SafePointer<KelvoEditor> self (this);
    const bool launched = juce::Thread::launch (
        [self, t, decodeAll]
        {
            auto results = decodeAll();
            juce::MessageManager::callAsync (
                [self, t, results = std::move (results)]
                {
                    if (self != nullptr)
                        self->dropDecoded (t, results);
                });
        });
    if (! launched)
        dropDecoded (t, decodeAll());
}

void KelvoEditor::dropDecoded (int t, const std::vector<DropDecode>& results)
{
    --filesDecoding;
    if (t != selectedTrack())
        return; // the files were dropped on a track that is no longer shown

    SampleRef first;
    juce::StringArray failed;
    juce::String failTitle, failDetail;
    for (const auto& result : results)
    {
        if (result.title.isNotEmpty() && result.tooLong)
        {
            cropQueue.add (result.file);
        }
        else if (result.title.isNotEmpty())
        {
            failed.add (result.file.getFileNameWithoutExtension());
            if (failTitle.isEmpty())
            {
                failTitle = result.title;
                failDetail = result.detail;
            }
        }
        else
        {
            const auto ref = SampleRef::fromFile (result.file, SampleBank::presetsFolder(), -1.0);
            if (first.isEmpty())
                first = ref;
            else if (! ref.rel.startsWith (kFactoryPrefix))
                SampleBank::addToLibrary (t, ref);
        }
    }

    if (! first.isEmpty())
        selectDropped (first);
    if (failed.size() == 1)
        sampleEditor.showFlash (failTitle, failDetail, failed[0].toUpperCase());
    else if (failed.size() > 1)
        sampleEditor.showFlash (juce::String (failed.size()) + " FILES NOT ADDED", failDetail,
                                failed.joinIntoString (", ").toUpperCase());
    if (cropFile == juce::File())
        startNextCrop();
}

void KelvoEditor::selectDropped (const SampleRef& ref)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    if (! ref.rel.startsWith (kFactoryPrefix))
        SampleBank::addToLibrary (t, ref);

    // A new sound starts without the old one's resynthesis.
    for (const char* id : { "resynth", "bodyAir", "snap", "density", "formant" })
        if (auto* p = k->parameters.getParameter (id + juce::String (t)))
        {
            const float value = p->getDefaultValue();
            p->beginChangeGesture();
            p->setValueNotifyingHost (value);
            p->endChangeGesture();
        }
    resynthBox.repaint();

    loadSynthSound (t, ref); // the shared load sequence
    resetTrim (t);
    scanUserSamples();
    updateSampleDisplay();

    if (ref.path.startsWith ("~") || ref.path.startsWith ("/"))
    {
        browser.store.addRecent (ref.path);
        browser.selected = ref.path;
        browser.repaint();
    }
}
