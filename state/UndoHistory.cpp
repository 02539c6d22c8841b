#include "state/UndoHistory.h"
#include "state/SameState.h"
#include "state/StateKeys.h"

// Undo works on whole-state snapshots. Each poll compares a fresh snapshot with the previous poll's
// and with the baseline: a change that has settled and that the user made recently becomes a step,
// anything else (automation, restores, slow background changes) moves the baseline without one.

namespace
{
using stateKeys::kId;
using stateKeys::kValue;
} // namespace

void UndoHistory::UndoStep::revert (juce::ValueTree& target) const
{
    // Root attributes: one the step added goes, one it changed or removed takes its earlier value,
    // one it left alone keeps whatever it has now.
    juce::Array<juce::Identifier> names;
    for (int i = 0; i < before.getNumProperties(); ++i)
        names.add (before.getPropertyName (i));
    for (int i = 0; i < after.getNumProperties(); ++i)
        names.addIfNotAlreadyThere (after.getPropertyName (i));

    for (const auto& name : names)
    {
        const auto* was = before.getPropertyPointer (name);
        const auto* became = after.getPropertyPointer (name);
        if (was != nullptr && (became == nullptr || ! (*was == *became)))
            target.setProperty (name, *was, nullptr);
        else if (was == nullptr)
            target.removeProperty (name, nullptr);
    }

    // Parameters the step changed go back to their earlier values; ones the target no longer has
    // are skipped.
    for (int i = 0; i < after.getNumChildren(); ++i)
    {
        const auto became = after.getChild (i);
        const auto id = became.getProperty (kId).toString();
        const auto was = paramChild (before, id, i);
        if (! was.isValid() || was.getProperty (kValue) == became.getProperty (kValue))
            continue;
        auto live = paramChild (target, id, i);
        if (live.isValid())
            live.setProperty (kValue, was.getProperty (kValue), nullptr);
    }
}

void UndoHistory::watchParameters (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    paramWatch.resize (parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]))
            paramIndexById[withId->getParameterID()] = i;
        parameters[i]->addListener (&paramWatch);
    }
}

void UndoHistory::watch (const juce::ValueTree& snap, bool commit, int instrumentType)
{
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
        return; // touched flags keep accumulating until a settled change is handled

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
        undoSteps.push_back ({ before, snap, instrumentType });
        if ((int) undoSteps.size() > kMaxUndoSteps)
            undoSteps.erase (undoSteps.begin());
    }
    undoBaseline = snap; // an uncommitted change is absorbed
}
