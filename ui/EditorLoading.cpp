#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "samples/SampleBank.h"

// Loading a picked or stepped sample file, locating a missing one, and the trims of a new sound.

namespace
{
// Recorded folder moves kept in the sample library, newest first.
constexpr int kMaxFolderMoves = 20;


// The last component of a path, up to its last separator.
juce::String lastComponent (const juce::String& path) { return path.substring (path.lastIndexOfChar ('/') + 1); }

// The path up to its last separator; "/" for a path directly below the root.
juce::String parentOf (const juce::String& path)
{
    const int cut = path.lastIndexOfChar ('/');
    if (cut < 0)
        return path;
    return cut == 0 ? juce::String ("/") : path.substring (0, cut);
}

// The two references name the same library entry of the located sound.
bool sameEntry (const SampleRef& entry, const SampleRef& old)
{
    if (entry.recipe.isNotEmpty() || old.recipe.isNotEmpty())
        return entry.recipe == old.recipe;
    const bool samePlace = entry.rel.isNotEmpty() && old.rel.isNotEmpty() ? entry.rel == old.rel
                                                                          : entry.path == old.path;
    return samePlace && std::abs (entry.crop - old.crop) < 0.001;
}
} // namespace

void KelvoEditor::useSampleFile (const juce::File& file, bool audition)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    const auto decoded = SampleBank::decode (file, -1.0);

    if (decoded.title.isNotEmpty())
    {
        browser.setVisible (false);
        if (decoded.tooLong)
        {
            cropQueue.add (file);
            if (cropFile == juce::File())
                startNextCrop();
        }
        else
        {
            sampleEditor.showFlash (decoded.title, decoded.detail, file.getFileNameWithoutExtension().toUpperCase());
        }
        return;
    }

    loadSynthSound (t, SampleRef::fromFile (file, SampleBank::presetsFolder(), -1.0)); // the shared load sequence
    resetTrim (t);
    updateSampleDisplay();

    browser.store.addRecent (file.getFullPathName());
    browser.selected = file.getFullPathName();
    browser.repaint();

    if (audition)
    {
        k->mailboxes.auditionViaTrack.store (false);
        if (KelvoProcessor::validTrack (t) && k->slots.getSlotStatus (t) == KelvoProcessor::SampleStatus::loading)
            k->slots.pendingAuditionSlot.store (t);
        else
            k->mailboxes.auditionSlot.store (t);
    }
}

void KelvoEditor::locateSample (int track)
{
    auto* k = kelvo();
    SampleRef old;
    if (k != nullptr && KelvoProcessor::validTrack (track))
        old = k->slots.getSlotRef (track);

    const auto title = "Where is " + old.fileName() + "?";
    locateChooser = std::make_unique<juce::FileChooser> (
        title, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), importPatterns());
    const int chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<KelvoEditor> self (this);
    openChooser (*locateChooser, title, chooserFlags,
                 [self, track, old] (const juce::File& result)
                 {
                     if (self != nullptr && result != juce::File())
                         self->sampleLocated (track, old, result);
                 });
}

void KelvoEditor::sampleLocated (int t, const SampleRef& old, const juce::File& result)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    lastUserInputMs = nowMs();

    const auto newRef = SampleRef::fromFile (result, SampleBank::presetsFolder(), old.crop);
    auto library = SampleBank::readLibrary();
    if (KelvoProcessor::validTrack (t))
        for (auto& entry : library.entries[t])
            if (sameEntry (entry, old))
                entry = newRef;

    // The trailing components both paths share name the same files: what lies above them is the folder that
    // moved. Names are compared ignoring case and accents.
    const auto oldParts = SampleRef::components (old.path);
    const int n = oldParts.size();
    juce::String newFolder = SampleRef::normalised (result.getFullPathName());
    int shared = 0;
    while (shared < n)
    {
        const auto parent = parentOf (newFolder);
        if (parent.equalsIgnoreCase (newFolder) ||
            SampleRef::foldKey (lastComponent (newFolder)) != SampleRef::foldKey (oldParts[n - 1 - shared]))
            break;
        newFolder = parent;
        ++shared;
    }
    juce::String oldFolder = SampleRef::normalised (old.path);
    for (int i = 0; i < shared; ++i)
        oldFolder = oldFolder.substring (0, juce::jmax (0, oldFolder.lastIndexOfChar ('/')));

    if (oldFolder.isNotEmpty())
    {
        auto& moves = library.moves;
        for (int i = moves.size(); --i >= 0;)
            if (moves.getReference (i).from == oldFolder)
                moves.remove (i);
        moves.insert (0, { oldFolder, newFolder });
        while (moves.size() > kMaxFolderMoves)
            moves.removeLast();
    }
    SampleBank::writeLibrary (library);

    k->setSlotSample (t, newRef, true);

    // Every other slot that could not find or read its file tries again, through the new move as well.
    {
        const juce::ScopedLock lock (k->slots.loaderLock);
        for (int slot = 0; slot < KelvoProcessor::kNumTracks; ++slot)
        {
            auto& status = k->slots.slotStatus[slot];
            if (status == KelvoProcessor::SampleStatus::missing || status == KelvoProcessor::SampleStatus::failed)
            {
                ++k->slots.slotRequestGen[slot];
                status = KelvoProcessor::SampleStatus::loading;
            }
        }
        k->slots.samplesSettled.reset();
    }
    k->sampleLoader.notify();

    scanUserSamples();
    updateSampleDisplay();
}

void KelvoEditor::resetTrim (int track)
{
    // A new sound starts whole: each trim end as one complete host gesture.
    if (auto* k = kelvo())
        for (const auto& [id, value] : { std::pair<juce::String, float> { "trimStart", 0.0f }, { "trimEnd", 1.0f } })
            if (auto* p = k->parameters.getParameter (id + juce::String (track)))
            {
                p->beginChangeGesture();
                p->setValueNotifyingHost (value);
                p->endChangeGesture();
            }
}
