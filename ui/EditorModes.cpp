#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"

// The four modes. SAMPLE shows the sample area whole; EFFECTS, RESYNTHESIS and MASTER slide a drawer in over
// its right part. layoutMode applies the mode and the eased amounts (drawer, expansion, drawer height) to the
// sample area and the drawer; setMode only moves targets and lays out once.

namespace
{
constexpr float kDrawerSlide = 200.0f; // how far the drawer layer moves as it closes
constexpr float kExpandHeight = 62.0f; // extra height of the sample area when expanded
constexpr int kDrawerClipWidth = 504;

// Ties to even, from the single-precision value.
int rint (float v) { return juce::roundToInt (v); }
} // namespace

float KelvoEditor::drawerContentHeight() const
{
    if (drawerHeight >= 0.0f)
        return drawerHeight;
    const int shown = mode != 0 ? mode : lastMode;
    if (shown == 2)
        return kResynthHeight;
    if (shown == 3)
        return kMasterHeight;
    // The effects page counts only while EFFECTS itself is the mode: sliding out of it, the target is the sends.
    return (mode == 1 && fxPage >= 0 ? kFxPageHeight : 0.0f) + sendsPanel.getHeight();
}

void KelvoEditor::layoutMode()
{
    const float a = drawerAmount, e = expandAmount;
    const int right = rint (482.0f - kDrawerSlide * a);
    const int ex = rint (kExpandHeight * e);

    sampleEditor.setBounds (53, 72, right - 53, 116 + ex);
    const bool covered = mode != 0 || a > 0.01f;
    if (covered != sampleEditor.covered)
    {
        sampleEditor.covered = covered;
        if (covered)
        {
            sampleEditor.clearHover();
            sampleEditor.dragHandle = -1;
            sampleEditor.setMouseCursor (juce::MouseCursor::NormalCursor);
        }
        sampleEditor.repaint();
    }

    if (envToggle.isVisible() && covered)
    {
        envToggle.setVisible (false);
        repaint();
    }
    else if (! envToggle.isVisible() && mode == 0 && a < 0.01f && ! inSlice (selectedTrack()))
    {
        syncSampleEditor();
    }

    slicePrompt.setBounds (sampleEditor.getBounds());
    synthPage.setBounds (sampleEditor.getBounds());
    squaresHolder.setBounds (10, 72, 43, 116 + ex);
    squaresHolder.setVisible (true);
    modeSquares.setBounds (0, 0, 39, 116 + ex);
    modeSquares.setInterceptsMouseClicks (synthPage.track < 0, false);

    infoStrip.setBounds (61, 75, right - 69, 12);
    infoStrip.opacity = 1.0f - a;
    infoStrip.setVisible (a < 0.99f);
    infoStrip.setInterceptsMouseClicks (a < 0.03f, false);
    infoStrip.repaint();

    envToggle.setBounds (right - 70, 188 + ex, 70, 16);

    const bool show = ! inSlice (selectedTrack());
    for (auto* c : std::initializer_list<juce::Component*> { &phaseButton, &attackKnob, &decayKnob, &stretchKnob })
        if (c->isVisible() != show)
            c->setVisible (show);

    const bool expanded = e > 0.5f;
    if (expanded != sampleEditor.expanded)
    {
        sampleEditor.expanded = expanded;
        sampleEditor.repaint();
    }

    cycleBox.setBounds (inSlice (selectedTrack()) ? 12 : rint (110.0f - 22.0f * a), 188, 192, 66);
    lockDots[7].setBounds (right - 12, 86, 12, 12);

    // The drawer: its clip grows from the picker's height towards the content's as it opens.
    const float pickerHeight = pickerArea.getHeight(), pickerTop = pickerArea.getY();
    const float height = drawerContentHeight();
    drawerClip.setBounds (0, 0, kDrawerClipWidth,
                          rint (juce::jmax (pickerHeight + (height - pickerHeight) * a, pickerHeight) + pickerTop));
    drawerLayer.setBounds (rint ((1.0f - a) * kDrawerSlide), 0, kDesignWidth, kDesignHeight);
    drawerLayer.setInterceptsMouseClicks (false, a > 0.97f);

    const int shown = mode != 0 ? mode : lastMode;
    const bool open = a > 0.001f;
    effectsLayer.setVisible (open && shown == 1);
    resynthLayer.setVisible (open && shown == 2);
    masterLayer.setVisible (open && shown == 3);

    fxDrawer.openAmount = fxOpenAmount;
    fxDrawer.setVisible (fxOpenAmount > 0.02f);
    fxDrawer.repaint();
}

void KelvoEditor::setMode (int newMode)
{
    mode = juce::jlimit (0, kNumModes - 1, newMode);
    if (newMode > 0)
        lastMode = mode;
    if (newMode == 1 && fxPage < 0)
    {
        // EFFECTS with no page chosen opens on DELAY.
        fxPage = 0;
        fxDrawer.page = 0;
        for (auto& name : fxNames)
        {
            name.selected = name.page == 0;
            name.repaint();
        }
    }
    modePicker.current = mode;
    modePicker.repaint();
    if (auto* k = kelvo())
        k->editorMode.store (mode);
    layoutMode();
    repaint();
}
