/*
 * Passes Audition presses to the processor and fades the hover tip cards. A press and its release
 * are left in the processor's mailboxes. animateTips works frame by frame: it picks at most one
 * wanted tip, restarts the delay when that choice changes, then eases the cards' opacity and
 * places those that still show.
 */
#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "ui/EasedAmount.h"

// The editor's small widgets: the Audition pad and the hover tip cards.

namespace
{
constexpr double kTipDelaySeconds = 0.6;
constexpr float kTipRise = 0.15f, kTipFall = 0.05f;
constexpr int kResynthSwitchKey = 30;
enum Tip
{
    kResynthTip,
    kRecordTip,
    kSynthTip,
    kUndoTip,
    kDiceTip
};
} // namespace

void KelvoEditor::auditionPressed()
{
    if (auto* k = kelvo())
        k->mailboxes.padHitTrack.store (selectedTrack());
}

void KelvoEditor::auditionReleased()
{
    if (auto* k = kelvo())
        k->mailboxes.releaseHeld.store (true);
}

void KelvoEditor::animateTips (float dt)
{
    // The first match wins, so two tips never compete; -1 means none. The synth button's tip also
    // needs synthPage.track to be below 0.
    int wanted = -1;
    if (resynthBox.hoverKey == kResynthSwitchKey && resynthBox.dragKey == -1 && resynthBox.isShowing())
        wanted = kResynthTip;
    else if (recordButton.isMouseOver (true))
        wanted = kRecordTip;
    else if (synthButton.isMouseOver (true) && synthPage.track < 0)
        wanted = kSynthTip;
    else if (undoButton.isMouseOver (true))
        wanted = kUndoTip;
    else if (diceIcon.isMouseOver (true) && inSlice (selectedTrack()))
        wanted = kDiceTip;
    // No tip while a button is held or the browser is open. The buttons are asked of the window system (a round
    // trip under X), so only when a tip would show, not on every frame.
    if (wanted >= 0 && (browser.isVisible() || mouseButtonsHeld()))
        wanted = -1;
    // A change, even to none, restarts the wait: a tip wanted from animTime 10.0 gets its target
    // of 1 at 10.6, while the former card eases out.
    if (wanted != tipShown)
    {
        tipShown = wanted;
        tipSince = animTime;
    }

    for (int i = 0; i < kNumTips; ++i)
    {
        auto& card = tips[i];
        const float target = i == tipShown && animTime - tipSince >= kTipDelaySeconds ? 1.0f : 0.0f;
        const bool moved = EasedAmount::ease (tipAlpha[i], target, dt, kTipRise, kTipFall);
        // A card is hidden only once its fade has settled at zero, so one that is no longer wanted
        // stays visible while it fades.
        if (! moved && tipAlpha[i] <= 0.0f)
        {
            if (card.isVisible())
                card.setVisible (false);
            continue;
        }

        const auto size = OrvaneLookAndFeel::tipSize (card.lines);
        const int w = size.getWidth(), h = size.getHeight();
        juce::Point<int> at;
        switch (i)
        {
            case kResynthTip:
            {
                const auto area = content.getLocalArea (&resynthBox, resynthBox.switchArea);
                at = { juce::jmin (kDesignWidth - 6 - w, area.getX()), area.getBottom() + 6 };
                break;
            }
            case kRecordTip:
                at = { recordButton.getX(), recordButton.getY() - h - 6 };
                break;
            case kSynthTip:
                at = { synthButton.getX(), synthButton.getBottom() + 4 };
                break;
            case kUndoTip:
                at = { undoButton.getX() + undoButton.getWidth() / 2 - w / 2, undoButton.getBottom() + 4 };
                break;
            default:
                at = { kDesignWidth - 6 - w, diceIcon.getY() - h - 6 };
                break;
        }
        // The extra 6 pixels span the gap left by cards placed above their control: with y at the
        // button's top - h - 6, the bottom edge meets the button.
        card.setBounds (at.x, at.y, w, h + 6);
        card.fade = tipAlpha[i];
        if (! card.isVisible())
        {
            card.setVisible (true);
            card.toFront (false);
        }
        card.repaint();
    }
}
