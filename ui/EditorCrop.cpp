#include "ui/PluginEditor.h"
#include "samples/SampleBank.h"

// The crop queue: long files wait for the 30-second crop overlay one at a time. The overview of the file and the
// decode of a confirmed window are read off the message thread and arrive back on it; a result that comes too
// late (the crop was cancelled, another one started, the track changed) is dropped.

void KelvoEditor::startNextCrop()
{
    if (cropQueue.isEmpty())
        return;

    cropFile = cropQueue.removeAndReturn (0);
    cropTrack = selectedTrack();
    if (cropOverlay.getParentComponent() == nullptr)
        content.addChildComponent (cropOverlay);

    cropOverlay.title = cropFile.getFileNameWithoutExtension().toUpperCase();
    cropOverlay.slotTitle = slotTitle (cropTrack);
    cropOverlay.clear();
    cropOverlay.seconds = 0.0;
    cropOverlay.start = 0.0;
    cropOverlay.setVisible (true);
    cropOverlay.toFront (false);
    if (cropOverlay.isShowing())
        cropOverlay.grabKeyboardFocus();
    cropOverlay.repaint();

    const int generation = ++cropGeneration;
    juce::Component::SafePointer<KelvoEditor> self (this);
    const auto file = cropFile;
    auto job = [self, file, generation]
    {
        auto overview = CropReading::overview (file);
        juce::MessageManager::callAsync (
            [self, overview = std::move (overview), generation]
            {
                if (self != nullptr)
                    self->overviewArrived (generation, overview);
            });
    };
    if (! juce::Thread::launch (job))
        overviewArrived (generation, CropReading::overview (file));
}

void KelvoEditor::overviewArrived (int generation, const CropReading::Overview& overview)
{
    if (generation != cropGeneration || cropFile == juce::File())
        return;

    if (! overview.valid)
    {
        sampleEditor.showFlash ("CAN'T READ THIS FILE", "Not an audio format this system can open",
                                cropFile.getFileNameWithoutExtension().toUpperCase());
        closeCropOverlay();
        startNextCrop();
        return;
    }

    cropOverlay.lows = overview.lows;
    cropOverlay.highs = overview.highs;
    cropOverlay.seconds = overview.seconds;
    const double latest = juce::jmax (overview.seconds - SampleBank::kWindowSeconds, 0.0);
    const double start = juce::jmin (latest, overview.firstLoud);
    cropOverlay.start = juce::jmax (start, 0.0);
    cropOverlay.repaint();
    auditionCrop (start);
}

void KelvoEditor::closeCropOverlay()
{
    cropOverlay.setVisible (false);
    cropOverlay.clear();
    cropFile = juce::File();
}

void KelvoEditor::auditionCrop (double startSeconds)
{
    auto* k = kelvo();
    if (k == nullptr || cropFile == juce::File())
        return;
    // The processor keeps the last two previews it was given, so the audio thread never lets go of the last
    // reference to one: buffers are freed here, on the message thread.
    if (auto preview = CropReading::preview (cropFile, startSeconds))
        k->postPreview (preview);
}

void KelvoEditor::finishCrop (bool confirm)
{
    auto* k = kelvo();
    if (cropFile == juce::File())
        return;

    const auto file = cropFile;
    const double start = cropOverlay.start;
    // The chosen window plays as the track's sound from now on; the preview stops either way.
    if (k != nullptr)
        k->mailboxes.stopPreview.store (true);
    closeCropOverlay();

    if (confirm)
    {
        const int track = selectedTrack();
        ++filesDecoding;
        juce::Component::SafePointer<KelvoEditor> self (this);
        auto job = [self, file, start, track]
        {
            auto decoded = SampleBank::decode (file, start);
            juce::MessageManager::callAsync (
                [self, file, start, track, title = decoded.title, detail = decoded.detail]
                {
                    if (self != nullptr)
                        self->cropDecoded (track, file, start, title, detail);
                });
        };
        if (! juce::Thread::launch (job))
        {
            const auto decoded = SampleBank::decode (file, start);
            cropDecoded (track, file, start, decoded.title, decoded.detail);
        }
    }
    startNextCrop();
}

void KelvoEditor::cropDecoded (int track, const juce::File& file, double start, const juce::String& title,
                               const juce::String& detail)
{
    --filesDecoding;
    if (track != selectedTrack())
        return; // the window was meant for a track no longer shown
    if (title.isNotEmpty())
        sampleEditor.showFlash (title, detail, file.getFileNameWithoutExtension().toUpperCase());
    else
        selectDropped (SampleRef::fromFile (file, SampleBank::presetsFolder(), start));
}

void KelvoEditor::cancelAllCrops()
{
    cropQueue.clearQuick();
    cropQueue.minimiseStorageOverheads();
    if (cropFile == juce::File())
        return;
    if (auto* k = kelvo())
        k->mailboxes.stopPreview.store (true);
    ++cropGeneration;
    closeCropOverlay();
}
