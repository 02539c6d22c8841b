#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "synthesis/DrumRecipe.h"
#include "ui/ParameterGesture.h"

// The drum synthesis page over the sample area and the SYNTHESIZE word that opens it: MAKE NEW and TWEAK on a
// worker, the result installed into the track as a recipe sound, SAVE into the library, USE keeps it and
// CANCEL puts back what the track had when the page opened.

namespace
{
// The fixed drum kind of each built-in track (kick, closed hat, open hat, snare, clap, FM); the two user
// tracks choose theirs with the kind chips.
constexpr int kKindOfSlot[] = { 0, 3, 4, 1, 2, 5 };
constexpr float kDimmedAlpha = 0.35f;

int fixedKindFor (int track) { return track >= 0 && track < 6 ? kKindOfSlot[track] : -1; }

juce::String trimId (int which, int track) { return (which == 0 ? "trimStart" : "trimEnd") + juce::String (track); }

// A recipe's name made into one plain file name: no folder separators, no control characters or line
// breaks, no leading dots (so never "." or ".."), nothing a file system refuses.
juce::String recipeFileStem (const juce::String& name)
{
    juce::String plain;
    for (auto c : name)
        plain << (c < 0x20 || c == 0x7f || c == '/' || c == '\\' ? juce::juce_wchar (' ') : c);
    plain = juce::File::createLegalFileName (plain.trim()).trim();
    while (plain.startsWithChar ('.'))
        plain = plain.substring (1).trimStart();
    return plain.isEmpty() ? juce::String ("Synthesized") : plain;
}
} // namespace

static juce::File synthesizedFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Kelvo Presets")
        .getChildFile ("Synthesized");
}

void KelvoEditor::toggleSynthPage()
{
    if (synthPage.track >= 0)
    {
        closeSynth();
        return;
    }
    auto* k = kelvo();
    if (k == nullptr)
        return;

    const int t = selectedTrack();
    const int fixedKind = fixedKindFor (t);
    if (slicePrompt.kind != 0)
    {
        slicePrompt.kind = 0;
        slicePrompt.track = -1;
        slicePrompt.setVisible (false);
    }
    if (mode != 0)
        setMode (0);

    synthBefore = {};
    if (t >= 0 && t < 8)
        synthBefore = k->slots.getSlotRef (t);
    for (int which = 0; which < 2; ++which)
        if (auto* p = k->parameters.getParameter (trimId (which, t)))
            synthTrimsBefore[which] = p->getValue();
    synthRecipe.clear();

    int kind = 0;
    if (fixedKind >= 0)
        kind = fixedKind;
    else if (auto found = synthKindByTrack.find (t); found != synthKindByTrack.end())
        kind = found->second;

    synthPage.track = t;
    synthPage.kind = kind;
    synthPage.kindsShown = fixedKind < 0;
    synthPage.soundName.clear();
    synthPage.savedFolder.clear();
    synthPage.saved = false;
    synthPage.busy = false;
    synthPage.pulse = 0.0f;
    synthPage.hover.clear();

    synthPage.setVisible (true);
    synthPage.toFront (true);
    synthPage.grabKeyboardFocus();
    synthPage.repaint();
    // Under a drawer still sliding away the page waits; the animation shows it once the drawer is gone.
    if (drawerAmount > 0.0f)
        synthPage.setVisible (false);

    syncSynthDark();
    synthButton.on = true;
    synthButton.repaint();
}

void KelvoEditor::synthMake (bool vary)
{
    if (synthPage.track < 0)
        return;
    drum::Sound sound;
    if (vary && ! drum::fromRecipe (synthRecipe, sound))
        return;

    synthPage.busy = true;
    synthPage.repaint();

    SynthRequest request;
    request.editor = this;
    request.track = synthPage.track;
    request.kind = synthPage.kind;
    request.seed = (juce::uint32) juce::Random::getSystemRandom().nextInt();
    request.vary = vary;
    request.current = std::move (sound);
    launchSynthWorker (std::move (request));
}

void KelvoEditor::installSynthResult (const SynthResult& result)
{
    // A result belongs to the page being open for its track.
    if (synthPage.track < 0 || synthPage.track != result.track)
        return;
    if (! result.valid)
    {
        synthPage.busy = false;
        synthPage.repaint();
        return;
    }

    const int t = result.track;
    SampleRef ref;
    ref.recipe = result.recipe;
    loadSynthSound (t, ref);
    resetTrim (t);
    updateSampleDisplay();
    synthPreview();

    synthRecipe = result.recipe;
    synthPage.soundName = result.name;
    synthPage.soundSeconds = result.seconds;
    synthPage.saved = false;
    synthPage.savedFolder.clear();
    synthPage.busy = false;
    synthPage.repaint();
}

void KelvoEditor::loadSynthSound (int t, const SampleRef& ref)
{
    auto* k = kelvo();
    if (k == nullptr || t < 0 || t >= 8)
        return;
    const auto before = k->slots.getPlayableBuffer (t); // takes slotLock for the copy only
    pendingPostLoad[t].mark = before == nullptr || ! before->hasFM ? 2 : 1;
    pendingPostLoad[t].gate = true;
    pendingTempoGuess[t].armed = true;
    pendingTempoGuess[t].before = before.get();

    auto& slices = k->effects.sliceSettings[t];
    slices.sensitivity.exchange (0.5f);
    slices.groove.exchange (1.0f);
    k->setSlotSample (t, ref, true);
}

void KelvoEditor::synthPreview()
{
    auto* k = kelvo();
    const int t = synthPage.track;
    if (k == nullptr || t < 0)
        return;
    k->mailboxes.auditionViaTrack.store (true);
    if (t < 8 && k->slots.getSlotStatus (t) == KelvoProcessor::SampleStatus::loading)
        k->slots.pendingAuditionSlot.store (t);
    else
        k->mailboxes.auditionSlot.store (t);
}

void KelvoEditor::synthSave()
{
    drum::Sound sound;
    const int t = synthPage.track;
    if (t < 0 || ! drum::fromRecipe (synthRecipe, sound))
        return;

    const auto presets = synthesizedFolder().getParentDirectory();
    const auto folderName = juce::String (drum::kindName (sound.kind));
    const auto folder = synthesizedFolder().getChildFile (folderName);
    folder.createDirectory();
    const auto file = folder.getNonexistentChildFile (recipeFileStem (sound.name), ".kvdrum", false);
    if (! file.replaceWithText (synthRecipe))
    {
        // The slot, the page and the browser stay as they were; only the sample editor says why.
        sampleEditor.showFlash ("COULDN'T SAVE IT", "The library folder can't be written to",
                                file.getFileNameWithoutExtension().toUpperCase());
        return;
    }

    loadSynthSound (t, SampleRef::fromFile (file, presets, -1.0));
    pendingTempoGuess[t].armed = false;

    // The library's Synthesized folder becomes one of the browser's folders, once; the file is the newest recent.
    const auto synthesized = synthesizedFolder().getFullPathName();
    if (! browser.store.folders.contains (synthesized))
    {
        browser.store.folders.add (synthesized);
        browser.online.push_back (true);
        browser.store.save();
        browser.repaint();
    }
    browser.store.addRecent (file.getFullPathName());
    browser.selected = file.getFullPathName();
    browser.repaint();
    updateSampleDisplay();
    synthPage.saved = true;
    synthPage.savedFolder = folderName; // the folder the file went to, whatever chip was chosen since
    synthPage.repaint();
}

void KelvoEditor::synthUse() { closeSynthKeeping(); }

void KelvoEditor::synthKindChanged (int kind)
{
    if (synthPage.track >= 0)
        synthKindByTrack[synthPage.track] = kind;
}

void KelvoEditor::closeSynth()
{
    const int t = synthPage.track;
    if (t < 0)
        return;
    if (synthPage.soundName.isNotEmpty())
    {
        loadSynthSound (t, synthBefore);
        if (t < 8)
            pendingTempoGuess[t].armed = false;
        if (auto* k = kelvo())
            for (int which = 0; which < 2; ++which)
                if (auto* p = k->parameters.getParameter (trimId (which, t)))
                {
                    p->beginChangeGesture();
                    p->setValueNotifyingHost (synthTrimsBefore[which]);
                    p->endChangeGesture();
                }
        updateSampleDisplay();
    }
    closeSynthKeeping();
}

void KelvoEditor::closeSynthKeeping()
{
    if (synthPage.track < 0)
        return;
    synthPage.track = -1;
    synthPage.stopTimer();
    synthPage.setVisible (false);
    syncSynthDark();
    synthRecipe.clear();
    synthButton.on = false;
    synthButton.repaint();
}

void KelvoEditor::syncSynthDark()
{
    const bool open = synthPage.track >= 0;
    const float alpha = open ? kDimmedAlpha : 1.0f;
    for (auto* c : { static_cast<juce::Component*> (&modeSquares), static_cast<juce::Component*> (&envToggle) })
    {
        c->setAlpha (alpha);
        c->setInterceptsMouseClicks (! open, ! open);
    }
    if (auto* parent = envToggle.getParentComponent())
        parent->repaint (envToggle.getBounds().expanded (0, 4).getIntersection (parent->getLocalBounds()));
    else
        envToggle.repaint();
}
