#include "processor/PluginProcessor.h"
#include "state/SameState.h"

// Undo works on whole-state snapshots. Each poll compares a fresh snapshot with the previous poll's
// and with the baseline: a change that has settled and that the user made recently becomes a step,
// anything else (automation, restores, slow background changes) moves the baseline without one.
// Undoing reverts only what the newest step changed, on top of the current state, so later edits
// elsewhere survive.

namespace
{
const juce::Identifier kId ("id"), kValue ("value"), kEditorWidth ("editorWidth");

void zeroParamValue (juce::ValueTree& state, const juce::String& id)
{
    auto child = state.getChildWithProperty (kId, id);
    if (child.isValid())
        child.setProperty (kValue, 0, nullptr);
}

// Sets target's root attributes back to what step changed: an attribute the step added goes, one it
// changed or removed takes its earlier value, one it left alone keeps whatever it has now.
void revertAttributes (const KelvoProcessor::UndoStep& step, juce::ValueTree& target)
{
    juce::Array<juce::Identifier> names;
    for (int i = 0; i < step.before.getNumProperties(); ++i)
        names.add (step.before.getPropertyName (i));
    for (int i = 0; i < step.after.getNumProperties(); ++i)
        names.addIfNotAlreadyThere (step.after.getPropertyName (i));

    for (const auto& name : names)
    {
        const auto* was = step.before.getPropertyPointer (name);
        const auto* became = step.after.getPropertyPointer (name);
        if (was != nullptr && (became == nullptr || ! (*was == *became)))
            target.setProperty (name, *was, nullptr);
        else if (was == nullptr)
            target.removeProperty (name, nullptr);
    }
}

// Sets each parameter the step changed back to its earlier value; parameters the target no longer
// has are skipped.
void revertParameters (const KelvoProcessor::UndoStep& step, juce::ValueTree& target)
{
    for (int i = 0; i < step.after.getNumChildren(); ++i)
    {
        const auto became = step.after.getChild (i);
        const auto id = became.getProperty (kId).toString();
        const auto was = paramChild (step.before, id, i);
        if (! was.isValid() || was.getProperty (kValue) == became.getProperty (kValue))
            continue;
        auto live = paramChild (target, id, i);
        if (live.isValid())
            live.setProperty (kValue, was.getProperty (kValue), nullptr);
    }
}
} // namespace

juce::ValueTree KelvoProcessor::undoSnapshot()
{
    // Resizing the window, selecting a track and the Looper and Tape Stop performance switches are
    // not edits: the snapshot holds them fixed so they can never make a step.
    auto snap = getCompleteState();
    snap.removeProperty (kEditorWidth, nullptr);
    zeroParamValue (snap, "instrumentType");
    for (int t = 0; t < kNumTracks; ++t)
    {
        zeroParamValue (snap, "repeat" + juce::String (t));
        zeroParamValue (snap, "tapeStop" + juce::String (t));
    }
    return snap;
}

void KelvoProcessor::undoWatch (bool commit)
{
    const auto snap = undoSnapshot();
    if (! undoBaseline.isValid())
    {
        undoLastSeen = snap;
        undoBaseline = snap;
        paramWatch.clear();
        return;
    }

    const bool settled = sameState (snap, undoLastSeen);
    undoLastSeen = snap;
    if (! settled || sameState (snap, undoBaseline))
        return;  // touched flags keep accumulating until a settled change is handled

    // Parameters the user did not touch carry their new values in the step's "before" too, so a
    // change from the host never becomes part of a step.
    auto before = undoBaseline.createCopy();
    for (int i = 0; i < snap.getNumChildren(); ++i)
    {
        const auto now = snap.getChild (i);
        const auto id = now.getProperty (kId).toString();
        const auto index = paramIndexById.find (id);
        if (index != paramIndexById.end() && paramWatch.isTouched (index->second))
            continue;
        auto was = paramChild (before, id, i);
        if (! was.isValid())
            continue;
        if (now.hasProperty (kValue))
            was.setProperty (kValue, now.getProperty (kValue), nullptr);
        else
            was.removeProperty (kValue, nullptr);
    }
    paramWatch.clear();

    if (commit && ! sameState (before, snap))
    {
        undoSteps.push_back ({ before, snap, getInstrumentType() });
        if ((int) undoSteps.size() > kMaxUndoSteps)
            undoSteps.erase (undoSteps.begin());
    }
    undoBaseline = snap;  // an uncommitted change is absorbed
}

int KelvoProcessor::performUndo()
{
    // A change younger than one poll counts as settled, so it becomes its own step and is the one
    // undone.
    undoLastSeen = undoSnapshot();
    undoWatch (true);
    if (undoSteps.empty())
        return -1;

    const auto step = undoSteps.back();
    undoSteps.pop_back();

    // The live state keeps its editor width, selected track and performance switches: both
    // snapshots hold them fixed, so the step never names them.
    auto current = getCompleteState();
    revertAttributes (step, current);
    revertParameters (step, current);
    applyState (current);

    // The apply's parameter changes are not user edits, and the reverted state is the new baseline.
    undoLastSeen = undoSnapshot();
    undoBaseline = undoLastSeen;
    paramWatch.clear();
    return step.instrumentType;
}
