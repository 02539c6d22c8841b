#include "ui/PluginEditor.h"
#include "ui/EasedAmount.h"
#include "processor/PluginProcessor.h"

// The window's two clocks, which never call each other: the 33 ms timer polls the processor and pushes what
// changed into the views; the frame source eases what moves once per display frame. Each repaints a view only
// when what it shows changed, so an idle window repaints nothing.

namespace
{
constexpr double kFirstFrameSeconds = 1.0 / 60.0;
constexpr double kLongestFrameSeconds = 0.1;  // a stall counts as one short step
constexpr float kDrawerHeightTau = 0.09f, kDrawerHeightSnap = 0.5f;
} // namespace

void KelvoEditor::timerCallback()
{
    if (kelvo() == nullptr)
        return;
    syncInstrumentButton (selectedTrack());
    syncSampleEditor();
}

void KelvoEditor::animate (double frameMs)
{
    const double dt = lastFrameMs > 0.0 ? juce::jmin ((frameMs - lastFrameMs) / 1000.0, kLongestFrameSeconds)
                                        : kFirstFrameSeconds;
    lastFrameMs = frameMs;
    animTime += dt;

    // The drawer slides towards open in any mode but SAMPLE.
    const float drawerBefore = drawerAmount;
    const float drawerTarget = mode != 0 ? 1.0f : 0.0f;
    EasedAmount::ease (drawerAmount, drawerTarget, dt);
    if (sampleEditor.drawerShade != 1.0f - drawerAmount)
    {
        sampleEditor.drawerShade = 1.0f - drawerAmount;
        sampleEditor.repaint();
    }
    const bool drawerOpen = drawerAmount > 0.97f;

    // The drawer's content: the effects page under the sends, the resynthesis box or the master box.
    const int layer = mode != 0 ? mode : (drawerAmount > 0.01f ? lastMode : 0);
    float targetHeight = sendsPanel.getHeight();
    if (layer == 1)
    {
        float pageHeight = 0.0f;
        if (fxPage >= 0)
            pageHeight = kFxPageHeight;
        if (! aboutScreen.isVisible())
        {
            if (fxPage >= 0 && fxDrawer.page != fxPage)
            {
                fxDrawer.page = fxPage;
                fxDrawer.repaint();
            }
            for (auto& name : fxNames)
                if (name.selected != (name.page == fxPage))
                {
                    name.selected = name.page == fxPage;
                    name.repaint();
                }
        }
        targetHeight += pageHeight;
    }
    else if (layer == 2)
    {
        targetHeight = kResynthHeight;
    }
    else if (layer == 3)
    {
        targetHeight = kMasterHeight;
    }

    const float heightBefore = drawerHeight;
    if (drawerHeight < 0.0f || (! drawerOpen && mode != 0))
        drawerHeight = targetHeight;
    else
        EasedAmount::ease (drawerHeight, targetHeight, dt, kDrawerHeightTau, kDrawerHeightTau, kDrawerHeightSnap);
    fxOpenAmount = layer == 1 ? juce::jlimit (0.0f, 1.0f, (drawerHeight - sendsPanel.getHeight()) / kFxPageHeight) : 0.0f;

    if (drawerBefore != drawerTarget || drawerHeight != heightBefore)
    {
        layoutMode();
        repaint();
    }
}
