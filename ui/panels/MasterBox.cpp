/*
 * Turns pointer events on the master box into parameter changes. keyAt names the part under the
 * pointer; mouseDown stores that key in dragKey with a start value, mouseDrag works out the new
 * value from these, and mouseUp closes the gestures and clears the key. lastPos is the press point
 * for most drags but the previous event's position for faders. EQ edits take another path: they
 * change the shared masterEq record first and are then pushed to the host parameters.
 */
#include "ui/panels/MasterBox.h"
#include <cmath>

#include "processor/PluginProcessor.h"
#include "ui/panels/BoxGraphics.h"

// The master box's hit test and gestures. A fader, compressor, DRIVE or BFR drag holds one host gesture from
// press to release; EQ edits open one gesture per EQ parameter they move, ended on release; the FDBK cell holds
// none, since the editor may write step locks instead of the parameter.

namespace
{
constexpr float kTopGainDb = 6.0f, kSilenceDb = -60.0f;
constexpr float kTopGain = 1.9952623844146729f; // 10^(6/20)
// Pixels for the fader's full travel; with Shift it takes four times as many.
constexpr float kFaderDragPx = 34.0f, kFineFaderDragPx = 136.0f;
constexpr float kCurveDragPx = 160.0f, kCellDragPx = 150.0f;
constexpr float kStripTop = 59.0f, kStripBottom = 70.0f, kFaderHitTop = 17.0f;
constexpr float kMasterLeft = 144.0f, kMasterRight = 180.0f;
constexpr float kLongestBufferMs = 500.0f;
constexpr float kMasterEqRangeDb = 6.0f;
constexpr float kNewBellHz = 1000.0f, kNewBellQ = 0.3f;
constexpr float kMasterEqMaxQ = 3.0f;
using boxgfx::kHighestHz;
using boxgfx::kLowestHz;
using boxgfx::kMinQ;
using boxgfx::kQStep;

// Counts the master fader in, so the keys from kFirstFader to kMasterFader have to stay one
// unbroken run of faders.
bool isFader (int key) { return key >= MasterBox::kFirstFader && key <= MasterBox::kMasterFader; }
bool isStrip (int key) { return key >= MasterBox::kFirstStrip && key < MasterBox::kFirstStrip + MasterBox::kFaders; }
bool isEqKey (int key) { return key >= boxgfx::kLowCut && key <= boxgfx::kBell2; }
} // namespace

// The fader follows a cube law: gain is the top gain times the position cubed. +6 dB is position 1
// and 0 dB is about 0.794.
float MasterBox::positionOfDb (float db)
{
    if (db <= kSilentBelowDb)
        return 0.0f;
    return std::cbrt (std::pow (10.0f, db / 20.0f) / kTopGain);
}

// The inverse of positionOfDb. Position 0.5 gives about -12 dB, and below roughly 0.08 the result
// stays at -60 dB. Zero returns early because its logarithm is minus infinity.
float MasterBox::dbOfPosition (float position)
{
    if (position <= 0.0f)
        return kSilenceDb;
    return juce::jlimit (kSilenceDb, kTopGainDb, 20.0f * std::log10 (kTopGain * position * position * position));
}

// An exponential scale: amount 0 is 1 ms, 0.5 about 22 ms and 1 the full 500 ms.
float MasterBox::bufferMs (float amount) { return std::pow (kLongestBufferMs, amount); }

// A box destroyed in mid-drag must still end the EQ gestures it opened, or the host would go on
// treating those parameters as held.
MasterBox::~MasterBox() { endEqGestures(); }

// Needs a processor; callers test for null first.
juce::AudioProcessorValueTreeState& MasterBox::tree() const { return processor->parameters; }

float MasterBox::param (const juce::String& id) const
{
    return processor != nullptr ? boxgfx::ParamEdit::get (tree(), id) : 0.0f;
}

int MasterBox::selectedTrack() const { return processor != nullptr ? processor->getInstrumentType() : 0; }

// Faders are numbered by their place on screen, and slotTrack gives the track shown there, so the
// id must be built from the track, not the slot.
juce::String MasterBox::faderParamId (int key) const
{
    if (key == kMasterFader)
        return "masterVolume";
    return "level" + juce::String (slotTrack[(size_t) (key - kFirstFader)]);
}

// A slot outside 0..kFaders - 1 means the master, which is how mouseDown can pass the master key's
// offset directly.
float MasterBox::faderDb (int slot) const
{
    if (processor == nullptr)
        return 0.0f;
    const auto& pointers = processor->paramPtrs;
    const auto* value = slot >= 0 && slot < kFaders ? pointers.tracks[slotTrack[(size_t) slot]].level
                                                    : pointers.masterVolume;
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

float MasterBox::currentFeedback() const { return getFeedback ? getFeedback() : param ("masterFdbk"); }

// Writes to the editor's callback if there is one, else to the parameter. currentFeedback chooses
// its source in the same way, so the two callbacks should be set together for a drag to start from
// the value it changes.
void MasterBox::storeFeedback (float value)
{
    if (onFeedbackChanged)
        onFeedbackChanged (value);
    else
        boxgfx::ParamEdit::setOnce (tree(), "masterFdbk", value);
}

// Takes a value in the parameter's own units, such as dB, and converts it to the host's 0..1.
// Without an active gesture the cast yields null and nothing is sent.
void MasterBox::setHeld (float value)
{
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (gesture.active))
        gesture.setNormalised (ranged->convertTo0to1 (value));
}

void MasterBox::endEqGestures()
{
    for (auto* parameter : eqGestures)
        parameter->endChangeGesture();
    // Emptied so that a second call, from the destructor for instance, cannot end the same gesture
    // twice.
    eqGestures.clear();
}

// The first match wins, so the order matters: the compressor's switch and amount are tested before
// its graph, whose hit area reaches 6 px beyond its edges, and the EQ comes last. Fader columns
// include their left edge but not their right, so neighbours never share a pixel.
int MasterBox::keyAt (juce::Point<float> p) const
{
    const float x = p.x, y = p.y;
    for (int k = 0; k < kFaders; ++k)
    {
        const float left = kFaderLeft + kFaderPitch * (float) k;
        if (x >= left && x < left + kFaderPitch)
        {
            if (y >= kFaderHitTop && y < kStripTop)
                return kFirstFader + k;
            if (y >= kStripTop && y < kStripBottom)
                return kFirstStrip + k;
        }
    }
    if (x >= kMasterLeft && x < kMasterRight && y >= kFaderHitTop && y < kStripTop)
        return kMasterFader;
    if (compSwitchArea.contains (p))
        return kCompSwitch;
    if (compAmountArea.expanded (2.0f, 1.0f).contains (p))
        return kCompAmount;
    if (compGraphArea.expanded (6.0f).contains (p))
        return kCompCurve;
    if (driveArea.expanded (0.0f, 1.0f).contains (p))
        return kDriveCell;
    if (fdbkArea.expanded (0.0f, 1.0f).contains (p))
        return kFeedbackCell;
    if (bfrArea.expanded (0.0f, 1.0f).contains (p))
        return kBufferCell;
    if (processor == nullptr)
        return kNone;
    return boxgfx::eqHover (processor->effects.masterEq, graphArea, x, y, kMasterEqRangeDb);
}

void MasterBox::mouseMove (const juce::MouseEvent& e) { hoverTracker.pointerAt (e.position); }

void MasterBox::mouseExit (const juce::MouseEvent&) { hoverTracker.pointerLeft(); }

void MasterBox::mouseDown (const juce::MouseEvent& e)
{
    if (processor == nullptr)
        return;
    const int k = keyAt (e.position);
    lastPos = e.position;

    if (isFader (k))
    {
        dragKey = k;
        // Kept as a position from 0 to 1, not in dB, because the drag adds pixels to it.
        startValue = positionOfDb (faderDb (k - kFirstFader));
        gesture.begin (tree(), faderParamId (k));
    }
    else if (isStrip (k))
    {
        const int t = slotTrack[(size_t) (k - kFirstStrip)];
        // The first press on a strip selects its track; only a press on the strip already selected
        // toggles the mute.
        if (t != selectedTrack())
        {
            if (onSelectTrack)
                onSelectTrack (t);
        }
        else
        {
            const juce::String id = "mute" + juce::String (t);
            boxgfx::ParamEdit::setOnce (tree(), id, param (id) > 0.5f ? 0.0f : 1.0f);
        }
    }
    else if (k == kCompSwitch)
    {
        boxgfx::ParamEdit::setOnce (tree(), "compOn", param ("compOn") > 0.5f ? 0.0f : 1.0f);
    }
    else if (k == kCompCurve || k == kCompAmount)
    {
        // Touching the compressor switches it on.
        if (param ("compOn") < 0.5f)
            boxgfx::ParamEdit::setOnce (tree(), "compOn", 1.0f);
        dragKey = k;
        startValue = param ("comp");
        gesture.begin (tree(), "comp");
    }
    else if (k == kDriveCell || k == kBufferCell)
    {
        const juce::String id = k == kDriveCell ? "masterDrive" : "masterBfr";
        dragKey = k;
        startValue = param (id);
        gesture.begin (tree(), id);
        return;
    }
    else if (k == kFeedbackCell)
    {
        dragKey = k;
        feedbackValue = startValue = currentFeedback();
        return;
    }
    else if (k == boxgfx::kEqBackground || isEqKey (k))
    {
        pressEq (k, e.position);
    }
    repaint();
}

void MasterBox::pressEq (int key, juce::Point<float> p)
{
    auto& eq = processor->effects.masterEq;
    if (key == boxgfx::kEqBackground)
    {
        const int n = eq.bellCount.load();
        if (n >= 2)
            return;
        // The bell's values are stored before the count goes up, so a reader that sees the new
        // count also finds the bell filled in. The version changes last, after the whole edit.
        eq.freq[n].exchange (kNewBellHz);
        eq.gain[n].exchange (0.0f);
        eq.q[n].exchange (kNewBellQ);
        eq.bellCount.exchange (n + 1);
        eq.version.fetch_add (1);
        key = boxgfx::kBell1 + n;
    }
    // The handle jumps to the press and follows the pointer from there.
    dragKey = key;
    boxgfx::eqDragTo (eq, graphArea, key, p.x, p.y);
    processor->effects.pushEqToParams (eq, eqGestures);
}

void MasterBox::mouseDrag (const juce::MouseEvent& e)
{
    if (dragKey == kNone || processor == nullptr)
        return;
    const auto p = e.position;
    if (isFader (dragKey))
    {
        // Measured from the last event, so Shift can come and go mid-drag without a jump.
        const float divisor = e.mods.isShiftDown() ? kFineFaderDragPx : kFaderDragPx;
        // The position is kept unrounded so that slow movement adds up. From 0 dB, one pixel up
        // gives about 0.95 dB, sent as 1 dB; with Shift the host stays at 0 dB until the third
        // pixel.
        startValue = juce::jlimit (0.0f, 1.0f, startValue + (lastPos.y - p.y) / divisor);
        lastPos = p;
        // The host sees whole dB only.
        setHeld (juce::jlimit (kSilenceDb, kTopGainDb, std::round (dbOfPosition (startValue))));
    }
    else if (dragKey == kCompCurve)
    {
        // The knee ball moves down and to the left as the amount grows, so it follows the pointer.
        const float moved = (p.y - lastPos.y) - (p.x - lastPos.x);
        // lastPos and startValue stay as they were at the press, so this is the whole distance: 80
        // px straight down adds 0.5, as does 40 px down and 40 px left.
        setHeld (juce::jlimit (0.0f, 1.0f, startValue + moved / kCurveDragPx));
    }
    else if (dragKey == kCompAmount || dragKey == kDriveCell || dragKey == kBufferCell)
    {
        // Measured from the press as well: 30 px up adds 0.2.
        setHeld (juce::jlimit (0.0f, 1.0f, startValue + (lastPos.y - p.y) / kCellDragPx));
    }
    else if (dragKey == kFeedbackCell)
    {
        feedbackValue = juce::jlimit (0.0f, 1.0f, startValue + (lastPos.y - p.y) / kCellDragPx);
        storeFeedback (feedbackValue);
    }
    else if (isEqKey (dragKey))
    {
        auto& eq = processor->effects.masterEq;
        boxgfx::eqDragTo (eq, graphArea, dragKey, p.x, p.y);
        processor->effects.pushEqToParams (eq, eqGestures);
    }
    repaint();
}

void MasterBox::mouseUp (const juce::MouseEvent& e)
{
    gesture.end();
    endEqGestures();
    dragKey = kNone;
    // The pointer may have left the dragged part, so the hover is taken afresh from the release
    // position.
    const int k = keyAt (e.position);
    if (k != hover)
        hover = k;
    repaint();
}

void MasterBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (processor == nullptr || wheel.deltaY == 0.0f)
        return;
    const int k = keyAt (e.position);
    if (k != boxgfx::kBell1 && k != boxgfx::kBell2)
        return;
    auto& eq = processor->effects.masterEq;
    auto& q = eq.q[k - boxgfx::kBell1];
    const float factor = wheel.deltaY > 0.0f ? 1.0f / kQStep : kQStep;
    q.exchange (juce::jlimit (kMinQ, kMasterEqMaxQ, q.load() * factor));
    eq.version.fetch_add (1);
    processor->effects.pushEqToParams (eq, eqGestures);
    // A wheel step has no release to close its gestures, so they are ended here at once.
    endEqGestures();
    repaint();
}

void MasterBox::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (processor == nullptr)
        return;
    const int k = keyAt (e.position);
    if (isFader (k))
        boxgfx::ParamEdit::setOnce (tree(), faderParamId (k), 0.0f); // unity, not the track's default of -4 dB
    else if (k == kCompCurve || k == kCompAmount)
        boxgfx::ParamEdit::setOnce (tree(), "comp", 0.0f);
    else if (k == kDriveCell)
        boxgfx::ParamEdit::setOnce (tree(), "masterDrive", 0.0f);
    else if (k == kFeedbackCell)
        storeFeedback (0.0f);
    else if (k == kBufferCell)
        boxgfx::ParamEdit::setOnce (tree(), "masterBfr", kDefaultBuffer);
    else if (isEqKey (k))
        resetEq (k);
    repaint();
}

void MasterBox::resetEq (int key)
{
    auto& eq = processor->effects.masterEq;
    if (key == boxgfx::kLowCut)
        eq.hp.exchange (kLowestHz);
    else if (key == boxgfx::kHighCut)
        eq.lp.exchange (kHighestHz);
    else
    {
        // The bell above moves down into the removed one's place.
        const int count = eq.bellCount.load();
        // With two bells, removing the first copies the second into slot 0 and leaves a count of
        // 1; removing the second copies nothing and only lowers the count.
        for (int b = key - boxgfx::kBell1; b + 1 < count && b + 1 < 2; ++b)
        {
            eq.freq[b].exchange (eq.freq[b + 1].load());
            eq.gain[b].exchange (eq.gain[b + 1].load());
            eq.q[b].exchange (eq.q[b + 1].load());
        }
        eq.bellCount.exchange (juce::jmax (0, count - 1));
    }
    eq.version.fetch_add (1);
    processor->effects.pushEqToParams (eq, eqGestures);
}
