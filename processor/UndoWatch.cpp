#include "processor/PluginProcessor.h"
#include "state/StateKeys.h"

// The processor's side of undo: the snapshots the history compares, and undoing a step. Undoing
// reverts only what the newest step changed, on top of the current state, so later edits elsewhere
// survive.

namespace
{
using stateKeys::kId;
using stateKeys::kValue;

const juce::Identifier kEditorWidth ("editorWidth");

void zeroParamValue (juce::ValueTree& state, const juce::String& id)
{
    auto child = state.getChildWithProperty (kId, id);
    if (child.isValid())
        child.setProperty (kValue, 0, nullptr);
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

void KelvoProcessor::undoWatch (bool commit) { undo.watch (undoSnapshot(), commit, getInstrumentType()); }

int KelvoProcessor::performUndo()
{
    // A change younger than one poll counts as settled, so it becomes its own step and is the one
    // undone.
    undo.undoLastSeen = undoSnapshot();
    undoWatch (true);
    if (undo.undoSteps.empty())
        return -1;

    const auto step = undo.undoSteps.back();
    undo.undoSteps.pop_back();

    // The live state keeps its editor width, selected track and performance switches: both
    // snapshots hold them fixed, so the step never names them.
    auto current = getCompleteState();
    step.revert (current);
    applyState (current);

    // The apply's parameter changes are not user edits, and the reverted state is the new baseline.
    undo.undoLastSeen = undoSnapshot();
    undo.undoBaseline = undo.undoLastSeen;
    undo.paramWatch.clear();
    return step.instrumentType;
}
