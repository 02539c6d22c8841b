/*
 * Turns mouse input on the open drawer page into edits of the current track's delay, reverb, drive
 * or EQ. A press asks keyAt what lies under the pointer, keeps the answer in dragKey and, on the
 * effect pages, stores the values at that moment; drag events then work from dragKey until the
 * release clears it. Effect edits go through putParam, which opens a host gesture on the first
 * write to a parameter and remembers it in gestures. EQ edits branch on the step selection: with
 * steps selected they write per-step locks in the pattern, otherwise they change the track's own
 * EQ record.
 */
#include "ui/panels/FxDrawer.h"
#include <cmath>
#include <limits>

#include "processor/PluginProcessor.h"
#include "ui/panels/BoxGraphics.h"
#include "ui/panels/ParamEdit.h"

// The drawer's hit test and gestures. Every delay, reverb and drive value goes through its host parameter
// (putParam), whose listener copies it into the effect record; the EQ is written in its record by atomic
// exchange, its version bumped, and pushed to its parameters. Gestures opened during a press end on its release.

namespace
{
using boxgfx::kHighestHz;
using boxgfx::kLowestHz;
using boxgfx::kMinQ;
using boxgfx::kQStep;
constexpr float kEdgeRatio = 1.5f; // the band's edges keep at least this ratio
// Shared by the hit test and the drag, so a handle is found at the height where a drag to that
// level puts it.
constexpr float kTrackEqRangeDb = 12.0f;
constexpr float kBandHandleReach = 8.0f;
constexpr float kSyncSlack = 3.0f; // a synced delay stays synced until the pointer moves further
constexpr float kMinTimeMs = 10.0f, kMaxTimeMs = 2000.0f;
constexpr float kMaxFeedback = 0.99f, kMaxWidth = 1.5f;
constexpr float kTrackEqMaxQ = 10.0f;
constexpr float kOctavesPerGraph = 9.965784f; // log2 (1000): a drag across the band-pass graph moves a thousandfold

// Lock lanes of the EQ: 0 low cut, 1 high cut, 2 and 3 bell 1's frequency and gain, 4 and 5 bell 2's.
constexpr int kLanesOfKey[4][2] = { { 0, -1 }, { 1, -1 }, { 2, 3 }, { 4, 5 } };

bool inside (juce::Rectangle<float> r, juce::Point<float> p) { return r.contains (p); } // left and top included
} // namespace

// Lengths are in quarter notes, so 1/4 is 1.0 and a dotted eighth 0.75. The position in this table
// is itself a value: putParam sends it to the host as the division, and divisionOf falls back to
// index 4. Reordering or inserting entries changes both.
const FxDrawer::Division FxDrawer::kDivisions[kNumDivisions] = {
    { "1/2", 2.0f }, { "1/4.", 1.5f },        { "1/4", 1.0f },     { "1/4T", 2.0f / 3.0f }, { "1/8.", 0.75f },
    { "1/8", 0.5f }, { "1/8T", 1.0f / 3.0f }, { "1/16.", 0.375f }, { "1/16", 0.25f },
};

// Looks up a stored length with a small tolerance, because thirds such as 2/3 have no exact float
// value.
int FxDrawer::divisionOf (float beats)
{
    for (int i = 0; i < kNumDivisions; ++i)
        if (std::abs (kDivisions[i].beats - beats) <= 1.0e-4f)
            return i;
    // A length outside the table counts as the dotted eighth, the same division that a reset of
    // the delay time sets.
    return 4;
}

// Picks the division with the smallest ratio to the given length, not the smallest difference. For
// 1.74 beats, 1.5 is nearer by subtraction, but 2.0 is a factor of 1.149 away and 1.5 a factor of
// 1.16, so 1/2 wins.
int FxDrawer::nearestDivision (float beats)
{
    int best = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (int i = 0; i < kNumDivisions; ++i)
    {
        const float distance = std::abs (std::log (kDivisions[i].beats / beats));
        // The strict comparison keeps the earlier entry on a tie. A length of zero or below gives
        // an infinite or NaN distance, which fails the test, so the result stays at index 0.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// If the drawer is destroyed in the middle of a press, no release will arrive to close the open
// host gestures.
FxDrawer::~FxDrawer() { endGestures(); }

// The result indexes the per-track effect records and pattern lanes; without a processor it is 0.
int FxDrawer::track() const { return processor != nullptr ? processor->getInstrumentType() : 0; }

// The readout holds hundredths of a BPM: 12850 means 128.5. A value of 1 BPM or less is replaced
// by 120, which also keeps the divisions by the tempo finite. Callers must have checked the
// processor first.
float FxDrawer::tempo() const
{
    const float bpm = (float) processor->readouts.bpmTimes100.load (std::memory_order_relaxed) / 100.0f;
    return bpm > 1.0f ? bpm : 120.0f;
}

void FxDrawer::endGestures()
{
    for (auto* parameter : gestures)
        parameter->endChangeGesture();
    // Emptying the list makes a second call harmless and lets the next putParam open a fresh
    // gesture.
    gestures.clear();
}

//==============================================================================
int FxDrawer::keyAt (juce::Point<float> p) const
{
    // Less than half open, the drawer reports nothing under the pointer. From here on the order of
    // the tests decides which part wins where areas overlap.
    if (processor == nullptr || openAmount < 0.5f)
        return -1;
    const int t = track();
    if (page == 3)
    {
        // With steps selected the hit test uses the EQ as the primary step has it, locks included.
        // eqLockTo starts from the same view, so the handle found is the one that moves.
        EqSettings shown;
        eqAtStep (shown, t, selection() != 0 ? primaryStep() : -1, nullptr);
        return boxgfx::eqHover (shown, graphArea, p.x, p.y, kTrackEqRangeDb);
    }
    if (page == 2)
    {
        if (p.y < 14.0f || p.y >= 66.0f)
            return -1;
        if (p.x >= 8.0f && p.x < 80.0f)
            return kToneCell;
        if (p.x >= 80.0f && p.x < 152.0f)
            return kWidthCell;
        // Track 0 has no sidechain cell; the same spot there reports nothing.
        if (p.x >= 152.0f && p.x < 184.0f && t != 0)
            return kSidechainCell;
        return -1;
    }
    if (page == 0 && inside (syncArea, p))
        return kSyncWord;

    // The value rows under the pictures, split into halves.
    const auto rowKey = [p] (juce::Rectangle<float> area, int leftKey, int rightKey)
    {
        // A row is 14 px high and starts 3 px below its picture: for a picture ending at y 60 it
        // covers 63 up to, but not including, 77. Passing -1 for one half leaves that half dead.
        if (p.y < area.getBottom() + 3.0f || p.y >= area.getBottom() + 17.0f || p.x < area.getX() ||
            p.x >= area.getRight())
            return -1;
        return p.x < area.getCentreX() ? leftKey : rightKey;
    };
    // Rows are tested before the pictures because the delay and tone areas are grown by 4 px below
    // and would otherwise take the first pixel of their rows.
    for (const int key :
         { rowKey (toneArea, kLowText, kHighText),
           page == 1 ? rowKey (preDelayArea, kPreDelayText, -1) : rowKey (delayArea, kTimeText, kFeedbackText),
           page == 1 ? rowKey (sizeArea, -1, kSizeText) : -1 })
        if (key >= 0)
            return key;

    if (page == 1)
    {
        if (inside (preDelayArea.expanded (2.0f), p))
            return kPreDelayBox;
        if (inside (sizeArea.expanded (2.0f), p))
            return kSizeBox;
    }
    else if (inside (delayArea.expanded (4.0f), p))
    {
        return kEchoBox;
    }

    if (! inside (toneArea.expanded (4.0f), p))
        return -1;
    // Pages 2 and 3 have returned by now, so page 1 means the reverb's band and the other case the
    // delay's.
    float low = 0.0f, high = 0.0f;
    if (page == 1)
    {
        low = processor->effects.reverbFx[t].hp.load();
        high = processor->effects.reverbFx[t].lp.load();
    }
    else
    {
        low = processor->effects.delayFx[t].hp.load();
        high = processor->effects.delayFx[t].lp.load();
    }
    const bool gentle = page == 1;
    const auto handle = [&] (float hz)
    {
        // A handle sits on the drawn curve at its edge frequency, so its height depends on both
        // edges and on the slope. The slope passed here must match the one the graph is painted
        // with, or the handles cannot be grabbed where they are seen.
        return juce::Point<float> (boxgfx::xOfFrequency (toneArea, hz),
                                   boxgfx::toneLevelY (toneArea, boxgfx::toneShapeDb (hz, low, high, gentle)));
    };
    const auto lowHandle = handle (low), highHandle = handle (high);
    const bool nearLow = p.getDistanceFrom (lowHandle) <= kBandHandleReach;
    const bool nearHigh = p.getDistanceFrom (highHandle) <= kBandHandleReach;
    // In a narrow band both handles can be in reach; the horizontally nearer one wins, and a tie
    // goes to the low edge.
    if (nearLow && nearHigh)
        return std::abs (p.x - lowHandle.x) <= std::abs (p.x - highHandle.x) ? boxgfx::kToneLow : boxgfx::kToneHigh;
    if (nearLow)
        return boxgfx::kToneLow;
    if (nearHigh)
        return boxgfx::kToneHigh;
    return kBandBody;
}

// Fills out with the track's EQ and lays one step's locks over it. A step outside the pattern,
// such as -1, gives the plain track EQ. If locked is given it must hold four flags, in the order
// low cut, high cut, bell 1, bell 2.
void FxDrawer::eqAtStep (EqSettings& out, int t, int step, bool* locked) const
{
    const auto& eq = processor->effects.trackEq[t];
    boxgfx::copyEq (eq, out);
    if (locked != nullptr)
        std::fill (locked, locked + 4, false);
    if (step < 0 || step >= KelvoProcessor::kNumSteps)
        return;
    const auto lane = [this, t, step] (int i)
    { return processor->pattern.plEq[t][i][step].load (std::memory_order_relaxed); };
    const auto take = [&] (std::atomic<float>& field, float value, int flag)
    {
        // NaN in a lane means the step has no lock there, so the track's value stays. resetEq
        // writes NaN to remove a lock.
        if (std::isnan (value))
            return;
        field.store (value);
        if (locked != nullptr)
            locked[flag] = true;
    };
    take (out.hp, lane (0), 0);
    take (out.lp, lane (1), 1);
    const int bells = out.bellCount.load();
    // Bell b reads lanes 2 + 2b and 3 + 2b, so the second bell uses 4 and 5. Frequency and gain
    // share one flag: a lock on either marks the bell. Lanes of bells beyond the count are
    // ignored.
    for (int b = 0; b < juce::jmin (bells, 2); ++b)
    {
        take (out.freq[b], lane (2 + 2 * b), 2 + b);
        take (out.gain[b], lane (3 + 2 * b), 2 + b);
    }
}

// Puts one handle at a point in whichever record it is given, the track's own or a temporary copy.
// It does not bump the version or push parameters; the caller does that when the record is the
// track's.
void FxDrawer::dragEqHandle (EqSettings& eq, int key, juce::Point<float> p) const
{
    const float f = boxgfx::frequencyAt (graphArea, p.x);
    // The low cut stops at the high cut divided by 1.5: with the high cut at 6000 Hz it goes no
    // higher than 4000 Hz. The opposite limit below keeps the same gap when the high cut moves.
    if (key == boxgfx::kLowCut)
        eq.hp.exchange (juce::jmax (kLowestHz, juce::jmin (f, eq.lp.load() / kEdgeRatio)));
    else if (key == boxgfx::kHighCut)
        eq.lp.exchange (juce::jmax (kEdgeRatio * eq.hp.load(), juce::jmin (f, kHighestHz)));
    else if (key == boxgfx::kBell1 || key == boxgfx::kBell2)
    {
        const int b = key - boxgfx::kBell1;
        eq.freq[b].exchange (juce::jlimit (kLowestHz, kHighestHz, f));
        // Height maps linearly to level: the top edge is +12 dB, the middle 0 and a quarter of the
        // way down (0.5 - 0.25) * 24 = +6 dB. Points outside the graph are clamped on the next
        // line.
        const float db = (0.5f - (p.y - graphArea.getY()) / graphArea.getHeight()) * 2.0f * kTrackEqRangeDb;
        eq.gain[b].exchange (juce::jlimit (-kTrackEqRangeDb, kTrackEqRangeDb, db));
    }
}

// Writes the dragged handle as a lock into the selected steps and leaves the track's EQ alone. The
// drag is worked out once on a copy of the primary step's view, so the selected steps receive the
// same absolute values rather than a common offset.
void FxDrawer::eqLockTo (int t, juce::Point<float> p)
{
    const unsigned selected = selection();
    if (selected == 0 || dragKey < 0 || dragKey > 3)
        return;
    EqSettings local;
    eqAtStep (local, t, primaryStep(), nullptr);
    dragEqHandle (local, dragKey, p);
    // The order must follow the lane numbers in kLanesOfKey, since the lane indexes this array
    // directly.
    const float values[6] = { local.hp.load(),      local.lp.load(),      local.freq[0].load(),
                              local.gain[0].load(), local.freq[1].load(), local.gain[1].load() };
    // Bit s of the selection stands for step s. Writing just the handle's own lanes keeps the
    // other locks of the step, and a cut has a single lane, with -1 as filler.
    for (int s = 0; s < KelvoProcessor::kNumSteps; ++s)
        if ((selected >> s) & 1u)
            for (const int lane : kLanesOfKey[dragKey])
                if (lane >= 0)
                    processor->pattern.plEq[t][lane][s].store (values[lane], std::memory_order_relaxed);
    stepLocksChanged();
}

// Touching the EQ turns it on. The parameter is written only when it exists and is off, so
// repeated edits send the host no needless changes.
void FxDrawer::switchEqOn (int t)
{
    const juce::String id = "eq" + juce::String (t);
    if (processor->parameters.getParameter (id) != nullptr && boxgfx::ParamEdit::get (processor->parameters, id) < 0.5f)
        boxgfx::ParamEdit::setOnce (processor->parameters, id, 1.0f);
}

// Finds the host parameter by the address of the effect field it feeds, so callers must pass the
// field itself and not a copy. A field without a link is ignored silently. The value is in the
// field's own units and is normalised here.
void FxDrawer::putParam (const void* field, float value)
{
    const auto& effects = processor->effects;
    const auto found = effects.fxLinkByTarget.find (field);
    if (found == effects.fxLinkByTarget.end())
        return;
    const auto& link = effects.fxLinks[(size_t) found->second];
    auto* parameter = link.param;
    if (parameter == nullptr)
        return;
    // The gesture opens before the first value is sent, and later writes to the same parameter
    // join it, so a long drag reaches the host as one gesture.
    if (std::find (gestures.begin(), gestures.end(), parameter) == gestures.end())
    {
        parameter->beginChangeGesture();
        gestures.push_back (parameter);
    }
    // Callers give the length in beats, but the division parameter holds a table index: 0.75
    // becomes 4.
    if (link.isDivision)
        value = (float) nearestDivision (value);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

//==============================================================================
void FxDrawer::mouseMove (const juce::MouseEvent& e) { hoverTracker.pointerAt (e.position); }

void FxDrawer::mouseExit (const juce::MouseEvent&) { hoverTracker.pointerLeft(); }

void FxDrawer::pressSyncWord (bool backwards)
{
    auto& delay = processor->effects.delayFx[track()];
    if (delay.sync.load())
    {
        // Adding 8 modulo 9 steps one entry back without going negative: from index 0 it lands on
        // 8. Forward from 8 wraps to 0.
        const int d = (divisionOf (delay.beats.load()) + (backwards ? kNumDivisions - 1 : 1)) % kNumDivisions;
        putParam (&delay.beats, kDivisions[d].beats);
        return;
    }
    // A free time takes the nearest division at the current tempo, and the delay follows the tempo again.
    const float beats = delay.timeMs.load() / (60000.0f / tempo());
    // At 120 BPM a beat lasts 500 ms, so 375 ms is 0.75 beats and takes the dotted eighth. The
    // division is set before sync so that sync does not switch on with the old division.
    putParam (&delay.beats, kDivisions[nearestDivision (beats)].beats);
    putParam (&delay.sync, 1.0f);
}

// Drags compute from these values plus the whole distance since the press, not from the last
// event. Snapping and clamping therefore do not build up, and moving the pointer back brings the
// value back.
void FxDrawer::takePressValues()
{
    const int t = track();
    const auto& fx = processor->effects;
    if (page == 1)
    {
        preDelayAtPress = fx.reverbFx[t].preDelayMs.load();
        sizeAtPress = fx.reverbFx[t].size.load();
        lowAtPress = fx.reverbFx[t].hp.load();
        highAtPress = fx.reverbFx[t].lp.load();
    }
    else if (page == 2)
    {
        widthAtPress = fx.driveFx[t].width.load();
        toneAtPress = fx.driveFx[t].tone.load();
        sidechainAtPress = fx.driveFx[t].sidechain.load();
    }
    else
    {
        const auto& delay = fx.delayFx[t];
        syncAtPress = delay.sync.load();
        // A synced delay is stored as the time it has at the present tempo, so a drag that frees
        // it carries on from there: 0.75 beats at 120 BPM give 375 ms.
        timeAtPress = syncAtPress ? 60000.0f / tempo() * delay.beats.load() : delay.timeMs.load();
        feedbackAtPress = delay.feedback.load();
        lowAtPress = delay.hp.load();
        highAtPress = delay.lp.load();
    }
}

void FxDrawer::mouseDown (const juce::MouseEvent& e)
{
    if (processor == nullptr || openAmount < 0.5f)
        return;
    pressPos = e.position;
    const int k = keyAt (e.position);
    const int t = track();

    // The sync word acts on the press itself and leaves dragKey unset, so moving the pointer
    // afterwards drags nothing.
    if (page == 0 && k == kSyncWord)
    {
        pressSyncWord (e.mods.isShiftDown());
        repaint();
        return;
    }
    if (page <= 2)
    {
        if (k == -1)
            return;
        dragKey = k;
        takePressValues();
        // Must follow the two assignments above, because dragEffect reads dragKey and the press
        // values.
        if (k == boxgfx::kToneLow || k == boxgfx::kToneHigh)
            dragEffect (e.position); // the handle jumps to the pointer
        repaint();
        return;
    }

    auto& eq = processor->effects.trackEq[t];
    if (k == boxgfx::kEqBackground)
    {
        const int n = eq.bellCount.load();
        if (n >= 2)
            return;
        // The bell's fields are filled before the count grows, so code that goes by the count does
        // not reach a half-set bell. It starts flat at 1000 Hz with 0 dB.
        eq.freq[n].exchange (1000.0f);
        eq.gain[n].exchange (0.0f);
        eq.q[n].exchange (1.0f);
        eq.bellCount.exchange (n + 1);
        eq.version.fetch_add (1);
        dragKey = boxgfx::kBell1 + n;
        switchEqOn (t);
        // With steps selected the track keeps the flat bell and the pointer's position goes into
        // the locks of those steps. Without a selection the bell itself jumps to the pointer.
        if (selection() != 0)
        {
            processor->effects.pushEqToParams (eq, gestures);
            eqLockTo (t, e.position);
        }
        else
        {
            dragEqHandle (eq, dragKey, e.position);
            eq.version.fetch_add (1);
            processor->effects.pushEqToParams (eq, gestures);
        }
    }
    else if (k >= 0 && k <= 3)
    {
        // An existing handle stays put on the press and moves with the first drag event.
        dragKey = k;
        switchEqOn (t);
    }
    repaint();
}

void FxDrawer::dragEffect (juce::Point<float> p)
{
    const int t = track();
    auto& fx = processor->effects;
    auto& delay = fx.delayFx[t];
    auto& reverb = fx.reverbFx[t];
    auto& drive = fx.driveFx[t];
    // On the drive page these refer to the delay's edges, but none of that page's keys uses them.
    std::atomic<float>& low = page == 1 ? reverb.hp : delay.hp;
    std::atomic<float>& high = page == 1 ? reverb.lp : delay.lp;
    const float dx = p.x - pressPos.x, dy = p.y - pressPos.y, up = -dy;
    // Time moves by ratio: 250 px span the factor 200 between 10 and 2000 ms. From 375 ms, 50 px
    // multiply by 200^0.2, about 2.89, giving roughly 1080 ms. The slack lets a vertical feedback
    // drag in the echo box wobble sideways without breaking sync.
    const auto freeTime = [&] (float moved)
    {
        if (syncAtPress && std::abs (moved) <= kSyncSlack)
            return;
        putParam (&delay.sync, 0.0f);
        putParam (&delay.timeMs,
                  juce::jlimit (kMinTimeMs, kMaxTimeMs, timeAtPress * std::pow (200.0f, moved / 250.0f)));
    };
    const auto putLow = [&] (float hz)
    { putParam (&low, juce::jmax (kLowestHz, juce::jmin (hz, high.load() / kEdgeRatio))); };
    const auto putHigh = [&] (float hz)
    { putParam (&high, juce::jmin (kHighestHz, juce::jmax (hz, kEdgeRatio * low.load()))); };

    switch (dragKey)
    {
        case boxgfx::kToneLow:
            putLow (boxgfx::frequencyAt (toneArea, p.x));
            break;
        case boxgfx::kToneHigh:
            putHigh (boxgfx::frequencyAt (toneArea, p.x));
            break;
        case kEchoBox:
            // Vertical movement sets feedback while horizontal sets time, both in one drag: 30 px
            // up from 0.52 gives 0.72.
            putParam (&delay.feedback, juce::jlimit (0.0f, kMaxFeedback, feedbackAtPress + up / 150.0f));
            freeTime (dx);
            break;
        case kWidthCell:
        {
            float width = juce::jlimit (0.0f, kMaxWidth, widthAtPress + dx / 60.0f);
            // Snaps to the neutral width of 1 within 0.05, which is 3 px to either side at 60 px
            // per unit.
            if (std::abs (width - 1.0f) <= 0.05f)
                width = 1.0f;
            putParam (&drive.width, width);
            break;
        }
        case kToneCell:
        {
            float tone = juce::jlimit (-1.0f, 1.0f, toneAtPress + dx / 32.0f);
            if (std::abs (tone) <= 0.05f)
                tone = 0.0f;
            putParam (&drive.tone, tone);
            break;
        }
        case kBandBody:
        {
            // Both edges are multiplied by one ratio, which keeps the band's width on the
            // logarithmic axis. The limits stop the move when either edge reaches the end of the
            // span: a band from 100 to 5000 Hz allows ratios from 0.2 to 4.
            const float ratio = juce::jlimit (kLowestHz / lowAtPress, kHighestHz / highAtPress,
                                              std::pow (2.0f, dx / toneArea.getWidth() * kOctavesPerGraph));
            // Written directly, not through putLow and putHigh: those would hold the low edge
            // against a high edge that has not moved yet.
            putParam (&low, lowAtPress * ratio);
            putParam (&high, highAtPress * ratio);
            break;
        }
        case kPreDelayBox:
            // Right and up both raise the value, and 150 px of combined movement cover the full
            // range.
            putParam (&reverb.preDelayMs,
                      juce::jlimit (0.0f, kMaxPreDelayMs, preDelayAtPress + (dx - dy) * kMaxPreDelayMs / 150.0f));
            break;
        case kSizeBox:
            putParam (&reverb.size, juce::jlimit (0.0f, 1.0f, sizeAtPress + (dx - dy) / 150.0f));
            break;
        case kSidechainCell:
        {
            float amount = juce::jlimit (0.0f, 1.0f, sidechainAtPress + (dx - dy) / 100.0f);
            if (amount < 0.01f)
                amount = 0.0f;
            putParam (&drive.sidechain, amount);
            break;
        }
        case kTimeText:
            freeTime (up);
            break;
        case kFeedbackText:
            putParam (&delay.feedback, juce::jlimit (0.0f, kMaxFeedback, feedbackAtPress + up / 150.0f));
            break;
        case kPreDelayText:
            putParam (&reverb.preDelayMs,
                      juce::jlimit (0.0f, kMaxPreDelayMs, preDelayAtPress + up * kMaxPreDelayMs / 150.0f));
            break;
        case kSizeText:
            putParam (&reverb.size, juce::jlimit (0.0f, 1.0f, sizeAtPress + up / 150.0f));
            break;
        case kLowText:
            // 200 px cover a factor of 1000, so 20 px up roughly double the frequency. putLow
            // still applies the gap to the other edge.
            putLow (lowAtPress * std::pow (1000.0f, up / 200.0f));
            break;
        case kHighText:
            putHigh (highAtPress * std::pow (1000.0f, up / 200.0f));
            break;
        default:
            break;
    }
}

void FxDrawer::dragEq (juce::Point<float> p)
{
    const int t = track();
    if (selection() != 0)
    {
        // eqLockTo changes the pattern, not the track's EQ, so this path needs no version bump or
        // parameter push.
        eqLockTo (t, p);
        return;
    }
    if (dragKey < 0 || dragKey > 3)
        return;
    auto& eq = processor->effects.trackEq[t];
    dragEqHandle (eq, dragKey, p);
    eq.version.fetch_add (1);
    processor->effects.pushEqToParams (eq, gestures);
}

void FxDrawer::mouseDrag (const juce::MouseEvent& e)
{
    if (processor == nullptr || dragKey == -1)
        return;
    if (page == 3)
        dragEq (e.position);
    else
        dragEffect (e.position);
    repaint();
}

void FxDrawer::mouseUp (const juce::MouseEvent& e)
{
    endGestures();
    dragKey = -1;
    hoverTracker.pointerAt (e.position);
    repaint(); // the released part drops its drag light even when the pointer stays on it
}

//==============================================================================
void FxDrawer::resetEffect (int key)
{
    const int t = track();
    auto& fx = processor->effects;
    auto& delay = fx.delayFx[t];
    auto& reverb = fx.reverbFx[t];
    auto& drive = fx.driveFx[t];
    const bool delayPage = page == 0;
    const auto resetTime = [&]
    {
        // At 120 BPM 0.75 beats last 375 ms, so the synced and free defaults agree at that tempo.
        putParam (&delay.sync, 1.0f);
        putParam (&delay.beats, 0.75f);
        putParam (&delay.timeMs, 375.0f);
    };
    if ((page == 0 || page == 1) && (key == boxgfx::kToneLow || key == kLowText))
        putParam (delayPage ? &delay.hp : &reverb.hp, delayPage ? 100.0f : 150.0f);
    else if ((page == 0 || page == 1) && (key == boxgfx::kToneHigh || key == kHighText))
        putParam (delayPage ? &delay.lp : &reverb.lp, delayPage ? 6000.0f : 8000.0f);
    else if (page == 0 && key == kEchoBox)
    {
        resetTime();
        putParam (&delay.feedback, 0.52f);
    }
    else if (page == 0 && key == kTimeText)
        resetTime();
    else if (page == 0 && key == kFeedbackText)
        putParam (&delay.feedback, 0.52f);
    else if (page == 1 && (key == kPreDelayBox || key == kPreDelayText))
        putParam (&reverb.preDelayMs, 0.0f);
    else if (page == 1 && (key == kSizeBox || key == kSizeText))
        putParam (&reverb.size, 0.58f);
    else if (page == 2 && key == kWidthCell)
        putParam (&drive.width, 1.0f);
    else if (page == 2 && key == kToneCell)
        putParam (&drive.tone, 0.0f);
    else if (page == 2 && key == kSidechainCell)
        putParam (&drive.sidechain, 0.0f);
    else
        return;
    repaint();
}

// With steps selected this removes the handle's locks from those steps, and the track's values
// show through again. Otherwise a cut returns to its end of the span and a bell is removed. The
// background key falls outside the range and does nothing.
void FxDrawer::resetEq (int key)
{
    if (key < 0 || key > 3)
        return;
    const int t = track();
    const unsigned selected = selection();
    if (selected != 0)
    {
        for (int s = 0; s < KelvoProcessor::kNumSteps; ++s)
            if ((selected >> s) & 1u)
                for (const int lane : kLanesOfKey[key])
                    if (lane >= 0)
                        processor->pattern.plEq[t][lane][s].store (NAN, std::memory_order_relaxed);
        stepLocksChanged();
        repaint();
        return;
    }
    auto& eq = processor->effects.trackEq[t];
    if (key == boxgfx::kLowCut)
        eq.hp.exchange (kLowestHz);
    else if (key == boxgfx::kHighCut)
        eq.lp.exchange (kHighestHz);
    else
    {
        const int bell = key - boxgfx::kBell1;
        // Bells are stored without gaps, so removing the first moves the second down, Q included.
        // If there was just one, the copied values lie beyond the new count.
        if (bell == 0)
        {
            // The later bell takes the removed one's place.
            eq.freq[0].exchange (eq.freq[1].load());
            eq.gain[0].exchange (eq.gain[1].load());
            eq.q[0].exchange (eq.q[1].load());
        }
        const int before = eq.bellCount.load();
        eq.bellCount.exchange (juce::jmax (before - 1, 0));
        // Locks are tied to a bell's index, so the pattern is told which bell went, and only if
        // the count really dropped.
        if (eq.bellCount.load() < before)
        {
            processor->pattern.removeEqBellLocks (t, bell);
            stepLocksChanged();
        }
    }
    eq.version.fetch_add (1);
    processor->effects.pushEqToParams (eq, gestures);
    repaint();
}

void FxDrawer::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (processor == nullptr)
        return;
    const int k = keyAt (e.position);
    if (k == -1)
        return;
    if (page == 3)
        resetEq (k);
    else
        resetEffect (k);
}

void FxDrawer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (processor == nullptr || page != 3 || wheel.deltaY == 0.0f)
        return;
    const int k = keyAt (e.position);
    if (k != boxgfx::kBell1 && k != boxgfx::kBell2)
        return;
    // Q has no lock lane: the wheel edits the track's bell, also with steps selected.
    const int t = track();
    auto& eq = processor->effects.trackEq[t];
    auto& q = eq.q[k - boxgfx::kBell1];
    // Only the wheel's direction counts, not its distance. Up divides Q by 1.15 and widens the
    // bell, down multiplies and narrows it: from 1.0 to about 0.87 or to 1.15, held between 0.3
    // and 10.
    const float factor = wheel.deltaY > 0.0f ? 1.0f / kQStep : kQStep;
    q.exchange (juce::jlimit (kMinQ, kTrackEqMaxQ, q.load() * factor));
    eq.version.fetch_add (1);
    processor->effects.pushEqToParams (eq, gestures);
    // A wheel turn has no release to wait for, so its gestures are closed at once.
    endGestures();
    switchEqOn (t);
    repaint();
}
