#include "ui/PluginEditor.h"
#include "ui/EasedAmount.h"
#include "processor/PluginProcessor.h"
#include "platform/RelaxedOrder.h"

// The action bar under the grid: clearing the pattern, the chromatic switch, fills, the velocity and pan
// dice, velocity scaling and the pan lane. Every handler acts on the selected track; velocities and pans are
// written with plain stores, which the audio thread picks up on the next steps it plays.

namespace
{
constexpr int kHits = StepGrid::kHits;
constexpr int kValues = StepGrid::kSteps * StepGrid::kHits;
constexpr float kLowestVelocity = 1.0f;
// RANDOMIZE PAN: a step's target lies at least this far from the centre, to one side or the other.
constexpr float kLeastPanSwing = 0.4f;
constexpr float kLabelFall = 0.05f; // the hover label fades out faster than the icons

const juce::Identifier kChromaticMaskKey ("chromaticMask");

juce::Random& dice() { return juce::Random::getSystemRandom(); }

float clampVelocity (float v) { return juce::jlimit (kLowestVelocity, EngineSizes::kFullVelocity, v); }

bool hasFillProperty (KelvoProcessor& k, const char* name, int t)
{
    return ! k.getStateProperty (juce::String (name) + juce::String (t)).isVoid();
}
} // namespace

void KelvoEditor::clearPattern()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    k->resetCurrentPattern();
    k->forgetFill (t);
    actionBar.fillLit = false;
    loadGridSteps();
    refreshPLockMask();
    refreshTimingData();
    syncLockDots();
    actionBar.repaint();
}

void KelvoEditor::toggleChromatic()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const auto stored = k->getStateProperty (kChromaticMaskKey);
    const int mask = stored.isVoid() ? 0 : (int) stored;
    k->setChromaticMask (mask ^ (1 << selectedTrack()));
    actionBar.repaint();
}

void KelvoEditor::toggleFill()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    if (k->isFillOn (t))
    {
        k->toggleFill (t);
    }
    else
    {
        // A track that never had a fill gets a first variation of its main pattern at once.
        const bool stored = hasFillProperty (*k, "fillData", t) || hasFillProperty (*k, "fillMask", t);
        k->toggleFill (t);
        if (! stored)
            rollFillVariation();
    }
    actionBar.fillLit = k->isFillOn (t);
    loadGridSteps();
    onSelectionChanged (0, -1);
    refreshPLockMask();
    refreshTimingData();
    syncLockDots();
    syncSampleEditor();
    actionBar.repaint();
}

void KelvoEditor::randomVelocityStart()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    k->getAllVelocities (velocityDice.snapshot);
    for (auto& target : velocityDice.targets)
        target = kLowestVelocity + (EngineSizes::kFullVelocity - kLowestVelocity) * dice().nextFloat();
}

void KelvoEditor::randomVelocityAmount (float amount)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    for (int i = 0; i < kValues; ++i)
    {
        const float from = velocityDice.snapshot[i];
        k->pattern.velocities[t][i / kHits][i % kHits].store (
            clampVelocity (from + (velocityDice.targets[i] - from) * amount), relaxed);
    }
    reloadGridSteps();
}

void KelvoEditor::scaleVelocityStart()
{
    if (auto* k = kelvo())
        k->getAllVelocities (velocityScaleSnapshot);
}

void KelvoEditor::scaleVelocity (float scale, float tilt)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();

    // Without a selection the whole pattern is scaled and the tilt runs over its length.
    int first = 0, last = std::max (k->pattern.patternLengths[t].load (relaxed), 2) - 1;
    if (selectedSteps != 0)
    {
        first = juce::findHighestSetBit (selectedSteps & (~selectedSteps + 1));
        last = juce::findHighestSetBit (selectedSteps);
    }
    const float span = (float) std::max (last - first, 1);
    const float target = scale >= 0.0f ? EngineSizes::kFullVelocity : kLowestVelocity;

    for (int s = 0; s < StepGrid::kSteps; ++s)
    {
        if (selectedSteps != 0 && ((selectedSteps >> s) & 1u) == 0)
            continue;
        for (int hit = 0; hit < kHits; ++hit)
        {
            const float snap = velocityScaleSnapshot[s * kHits + hit];
            const float base = snap + (target - snap) * std::abs (scale);
            float velocity = base;
            if (first != last)
            {
                const float pos = juce::jlimit (0.0f, 1.0f, (float) (s - first) / span);
                velocity = base * (tilt < 0.0f ? 1.0f + tilt * pos : 1.0f - tilt * (1.0f - pos));
            }
            k->pattern.velocities[t][s][hit].store (clampVelocity (velocity), relaxed);
        }
    }
    reloadGridSteps();
}

void KelvoEditor::randomPanStart()
{
    for (auto& target : panDiceTargets)
    {
        const float swing = kLeastPanSwing + (1.0f - kLeastPanSwing) * dice().nextFloat();
        target = dice().nextBool() ? swing : -swing;
    }
}

void KelvoEditor::randomPanAmount (float amount)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    for (int s = 0; s < StepGrid::kSteps; ++s)
        k->pattern.pans[t][s].store (juce::jlimit (-1.0f, 1.0f, panDiceTargets[s] * amount), relaxed);
    refreshPanPreview();
}

void KelvoEditor::setPanLaneShown (bool shown)
{
    panLaneShown = shown;
    refreshPanPreview();
}

void KelvoEditor::animateActionBar (double dt)
{
    auto& bar = actionBar;
    bool changed = false;
    for (int a = 0; a < MidiActionBar::kNumActions; ++a)
        changed |= EasedAmount::ease (bar.hoverAmounts[a], a == bar.hoverAction ? 1.0f : 0.0f, dt);
    if (bar.hoverAction >= 0 && bar.labelAction != bar.hoverAction)
    {
        bar.labelAction = bar.hoverAction;
        changed = true;
    }
    changed |= EasedAmount::ease (bar.labelAlpha, bar.hoverAction >= 0 ? 1.0f : 0.0f, dt, EasedAmount::kRise,
                                  kLabelFall);
    if (changed)
        bar.repaint();
}
