#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"

// The effects drawer's and the info strip's handlers: RESET, the slicing a SENS drag asks for, the drawer's
// step, the info strip's sound length, and which signal the spectrum tap carries to the drawer's analyser.

namespace
{
constexpr int kMasterSource = 8, kNoSource = -1;
constexpr float kMinStretch = 0.01f;
} // namespace

void KelvoEditor::resetSlices()
{
    auto* k = kelvo();
    const int t = selectedTrack();
    if (k == nullptr || ! inSlice (t))
        return;
    k->forgetFill (t);
    k->effects.sliceSettings[t].groove.exchange (1.0f);
    layoutSlicesOnSteps (t);
    refreshPLockMask();
    syncLockDots();
    syncSampleEditor();
}

// Slicing a long sound takes longer than a mouse move: while SENS is dragged the slicer runs on the timer's
// next tick, once whatever the number of moves, and the steps are laid out once when the drag ends.
void KelvoEditor::stripSlicesChanged()
{
    const int t = selectedTrack();
    if (infoStrip.dragSens)
    {
        sensSliceTrack = t;
        return;
    }
    runSlicer (t, true);
}

void KelvoEditor::settleSensDrag()
{
    if (infoStrip.dragSens)
    {
        if (sensSliceTrack >= 0)
        {
            runSlicer (sensSliceTrack, false);
            sensLayoutTrack = sensSliceTrack;
            sensSliceTrack = -1;
        }
        return;
    }
    const int t = sensSliceTrack >= 0 ? sensSliceTrack : sensLayoutTrack;
    sensSliceTrack = sensLayoutTrack = -1;
    if (t >= 0)
        runSlicer (t, true);
}

int KelvoEditor::drawerPrimaryStep()
{
    if (selectedSteps != 0 && focusStep >= 0)
        return focusStep;
    auto* k = kelvo();
    return k != nullptr ? k->readouts.playStep[selectedTrack()].load (std::memory_order_relaxed) : -1;
}

void KelvoEditor::syncInfoStrip()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const auto buffer = k->slots.getPlayableBuffer (selectedTrack());
    float seconds = 0.0f;
    if (buffer != nullptr && buffer->sampleRate > 0.0)
        seconds = (float) ((double) buffer->numSamples / buffer->sampleRate /
                           juce::jmax ((double) kMinStretch, buffer->stretch));
    if (seconds != infoStrip.seconds)
    {
        infoStrip.seconds = seconds;
        infoStrip.repaint();
    }
}

void KelvoEditor::animateSpectrum (double dt)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    auto& tap = k->mailboxes.spectrumTap;
    const bool eqShowing = effectsLayer.isVisible() && fxDrawer.isVisible() && fxDrawer.page == 3;
    const int source = eqShowing ? selectedTrack() : (masterLayer.isVisible() ? kMasterSource : kNoSource);
    if (tap.source.load (std::memory_order_relaxed) != source)
    {
        // A new signal starts from silence: no picture of the old one lingers.
        tap.source.store (source, std::memory_order_relaxed);
        for (auto& sample : tap.ring)
            sample.store (0.0f, std::memory_order_relaxed);
        fxDrawer.analyzer.clear();
        masterBox.analyzer.clear();
        fxDrawer.repaint();
        masterBox.repaint();
    }
    // The analyser works only while its graph shows.
    if (eqShowing && fxDrawer.analyzer.update (tap, fxDrawer.graphArea, (float) dt))
        fxDrawer.repaint (fxDrawer.graphArea.expanded (2.0f).getSmallestIntegerContainer());
    if (source == kMasterSource && masterBox.analyzer.update (tap, masterBox.graphArea, (float) dt))
        masterBox.repaint (masterBox.graphArea.expanded (2.0f).getSmallestIntegerContainer());

    const int step = eqShowing ? fxDrawer.getPrimaryStep() : -1;
    if (step != fxDrawer.shownStep)
    {
        fxDrawer.shownStep = step;
        fxDrawer.repaint();
    }
}
